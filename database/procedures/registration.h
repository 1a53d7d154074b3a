#pragma once
// Registration functions of the procedure families (one source file each).

namespace tarvo::db::procedures {

void registerArchiveProcedures();
void registerRegisterProcedures();
void registerReminderProcedures();
void registerDictionaryProcedures();

} // namespace tarvo::db::procedures
