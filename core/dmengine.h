#pragma once
// The engine behind the data module, for core itself: DM's connection (adoCon) and the binding of
// a query to another connection (the restore's connection to "master"). Screens reach the
// database through core/dm.h only: this header includes the engine's headers, which are not on a
// screen library's include path (core links the database layer privately).
//
//   tarvo::db::Connection& c = tarvo::core::EngineDoor::adoCon();
//   tarvo::core::EngineDoor::bind(query, master.connection());

#include "core/dm.h"
#include "database/engine/connection.h"

namespace tarvo::core {

struct EngineDoor {
    // The one connection of the program (DM's unless another data module is named).
    static tarvo::db::Connection& adoCon(TDM& dm = *DM);
    // The connection a query is bound to (null: it opens on DM's connection).
    static tarvo::db::Connection* connection(const Query& q);
    static void bind(Query& q, tarvo::db::Connection* connection);
};

} // namespace tarvo::core
