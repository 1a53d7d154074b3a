#include "registerscreens.h"

// Each screen library offers one registration function; the libraries present in the build
// define TARVO_HAVE_<NAME> (see CMakeLists.txt).
#ifdef TARVO_HAVE_REFDATA
#include "refdata/refdata.h"
#endif
#ifdef TARVO_HAVE_ARCHIVE
#include "archive/archive.h"
#endif
#ifdef TARVO_HAVE_REGISTERS
#include "registers/registers.h"
#endif
#ifdef TARVO_HAVE_REMINDERS
#include "reminders/reminders.h"
#endif

void RegisterScreens() {
#ifdef TARVO_HAVE_REFDATA
    RegisterRefdataScreens();
#endif
#ifdef TARVO_HAVE_ARCHIVE
    RegisterArchiveScreens();
#endif
#ifdef TARVO_HAVE_REGISTERS
    RegisterRegisterScreens();
#endif
#ifdef TARVO_HAVE_REMINDERS
    RegisterReminderScreens();
#endif
}
