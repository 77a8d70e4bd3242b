// AttachedFeatures: the main window's features wired as the program wires
// them: over the program's own FeatureHost, attached to the page and to the
// engine, and following the receiver session after the window and the
// page. Going, it undoes that in reverse: the engine and the page let go of
// them and they end before the engine, whose window and session they serve.
//
// Ownership: borrows the window manager, the engine and the page (all
// outlive it); owns the host and the features.
// THREADING: user-interface thread.
#pragma once

#include <optional>

#include "app/features/main_window_features.h"
#include "app/mainwnd/main_feature_host.h"
#include "app/session/receiver_session.h"

namespace platform {
class WindowManager;
}

namespace pemuapp {

class CQKinMainDlg;
class MainWindow;

class AttachedFeatures {
public:
    // Before the engine's Create.
    AttachedFeatures(platform::WindowManager& wm, CQKinMainDlg& engine, MainWindow& page,
                     FeatureOptions options = {});
    ~AttachedFeatures();
    AttachedFeatures(const AttachedFeatures&) = delete;
    AttachedFeatures& operator=(const AttachedFeatures&) = delete;

    MainFeatureHost& Host() { return m_host; }
    MainWindowFeatures& Features() { return m_features; }

private:
    CQKinMainDlg& m_engine;
    MainWindow& m_page;
    MainFeatureHost m_host;
    MainWindowFeatures m_features;
    std::optional<ScopedSessionObserver> m_following;
};

}  // namespace pemuapp
