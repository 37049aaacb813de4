#pragma once
// What a program keeps beside its rows and sets right inside a transaction just before it
// commits, whichever code opened the transaction: Connection::CommitTrans runs it first, and
// its raising leaves the transaction uncommitted (for the caller to roll back). The one hook of
// the process; empty by default.

#include <functional>

namespace ado {

class Connection;

std::function<void(Connection&)>& before_commit();

}  // namespace ado
