// Compiled, never run: a tool window's hooks given to its row where they are defined
// (KYV_TOOL_WINDOW_HOOKS, app/window/ToolWindows.h). As it stands it compiles with the tests; with
// KYV_WRONG_HOOK a hook whose parameters differ from its field's must not compile.
#include "app/window/ToolWindows.h"

namespace KYV::shell {

namespace {

#ifdef KYV_WRONG_HOOK
void Shown(AppWindow&, KYV::ToolWindow&, int) {}
#else
void Shown(AppWindow&, KYV::ToolWindow&) {}
#endif

}  // namespace

KYV_TOOL_WINDOW_HOOKS(1) {
    row.shown = &Shown;
    return row;
}

}  // namespace KYV::shell
