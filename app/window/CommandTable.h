#pragma once
// The main window's commands, one row each: the command id, when it may run (the rule of its
// greyed state, over the facts CommandStates gathers; none: always) and what runs it (none: the
// frame commands or a command class run it through their handler). The menu bar, the context menu
// and the dispatch's guard take the greys from the rows (CommandEnabled), and the dispatch runs
// them. The frame rates, frame-cache sizes and statistics font sizes are tables of their own
// (AppCommandTables.h).

#include <span>

#include "app/window/CommandDispatch.h"
#include "app/window/CommandStates.h"

namespace KYV::shell {

struct CommandRow {
    unsigned int id;
    bool (*enabled)(const CommandFacts& facts);                 // null: never greyed
    void (*run)(CommandDispatch::Host& host, unsigned int id);  // null: a handler runs it
};

std::span<const CommandRow> CommandRows();
// The row of the id; null for an id without one.
const CommandRow* FindCommandRow(unsigned int id);

}  // namespace KYV::shell
