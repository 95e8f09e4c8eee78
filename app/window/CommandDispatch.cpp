/*
 * Takes a command id from request to effect in one pass. dispatch asks the guard and the host's
 * greying rule, lets run find a taker, and refreshes the menus at the end, also after a refusal or
 * an error. run goes from the specific tables to the general one and stops at the first match, so
 * the order decides who gets an id that two places know.
 */
#include "app/window/CommandDispatch.h"

#include <utility>

#include "app/window/AppCommandTables.h"
#include "app/window/CommandTable.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

CommandDispatch::CommandDispatch(KYV::Window& owner, Host& host, std::vector<Handler> handlers)
    : m_owner(owner), m_host(host), m_handlers(std::move(handlers)) {}

void CommandDispatch::dispatch(unsigned int id) {
    try {
        if (accepting() && m_host.command_enabled(id)) run(id);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
    }
    m_host.update_menus();
}

bool CommandDispatch::accepting() { return !KYV::ModalScope::IsOpen(); }

bool CommandDispatch::run(unsigned int id) {
    const int command = static_cast<int>(id);
    if (m_host.handle_MRU_access_event(command)) return true;
    for (const FrameRateCommand& row : g_frameRateCmds) {
        if (row.id == command) {
            m_host.command_set_frame_rate(row.framesPerSecond);
            return true;
        }
    }
    for (const FrameCacheSizeCommand& row : g_frameCacheSizes) {
        if (row.id == command) {
            m_host.command_set_player_buffer_size(static_cast<int>(FrameCacheCommandMegabytes(row)));
            return true;
        }
    }
    for (const StatsFontSizeCommand& row : g_statsFontSizes) {
        if (row.id == command) {
            m_host.command_set_stats_font_size(row.points);
            return true;
        }
    }
    for (const Handler& handler : m_handlers) {
        if (handler(command)) return true;
    }
    // A row may hold only a greying rule and a null run, as ID_VIEW_VELOMA_ZOOM does; such a
    // command has to be taken by a handler above.
    if (const CommandRow* row = FindCommandRow(id); row != nullptr && row->run != nullptr) {
        row->run(m_host, id);
        return true;
    }
    return false;
}

}  // namespace KYV::shell
