/*
 * Registers every group of stored procedures and sets the required schema, once per process.
 */
#include "database/procedures/procedures.h"

#include "database/engine/procedure.h"
#include "database/procedures/registration.h"
#include "database/schema/schema.h"

#include <mutex>

namespace tarvo::db {

void registerAllProcedures() {
    procedures::registerArchiveProcedures();
    procedures::registerRegisterProcedures();
    procedures::registerReminderProcedures();
    procedures::registerDictionaryProcedures();
}

void initialiseDatabaseLayer() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls run the body only once.
    std::call_once(once, [] {
        registerAllProcedures();
        setRequiredSchema(schemaShape());
    });
}

} // namespace tarvo::db
