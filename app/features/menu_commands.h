// MenuCommands: the main window's menu commands that change a projection
// setting. One table maps each command id to its handler; a handler sets
// the setting, writes its key, hands the value to the client and, when the
// screen is being projected, stops and restarts the projection so that the
// receiver sees the change at once. A restart that fails leaves the window
// idle and shows the client's error.
//
// THREADING: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace pemuapp {

class FeatureHost;
class SessionControl;

// The settings key text of a codec type (4 JPEG, 7 H.264, else auto).
const char* CodecKeyText(int type);

class MenuCommands {
public:
    // Reads the current values from the host's settings.
    MenuCommands(FeatureHost& host, SessionControl& session);

    // Runs the handler of `id`; false when the table has none.
    bool OnCommand(uint32_t id);

    void SetCursorSize(int size);
    void SetCodecType(int type);
    void ApplyResolutionMode();
    // The first start of this installation (StartFirst set): the flag is
    // cleared and written, and advanced screen capture is set by the
    // system's code (on above 16) and written. Later starts change nothing.
    void CheckStartFirst(int osCode);

    // The PC display size of each resolution mode (index 1 Large, 2 Middle,
    // 3 Small): the largest three sizes of the resolution list, largest for
    // Large; a list of fewer sizes gives its smallest to the rest. Nullopt
    // when the list is empty.
    std::optional<std::pair<int, int>> ResolutionSize(int mode) const;

    int ResolutionMode() const { return m_resolutionMode; }
    int CursorSize() const { return m_cursorSize; }
    int CodecType() const { return m_codecType; }
    bool Speedy() const { return m_speedy; }
    bool UiHidden() const { return m_uiHidden; }
    bool AdvancedCapture() const { return m_advancedCapture; }
    bool Extend() const { return m_extend; }
    bool JpegBest() const { return m_jpegQuality >= kBestQuality; }
    bool AutoWifi() const { return m_autoWifi; }
    bool OwnPowerScheme() const { return m_ownPowerScheme; }
    // JPEG quality "Best" (Normal is 65).
    static constexpr int kBestQuality = 85;

private:
    struct Entry {
        uint32_t id;
        void (MenuCommands::*handler)(uint32_t id);
    };
    static const Entry kTable[];

    bool Projecting();
    // The restart step through the session: stop, `apply`, start again at
    // the same mode (`withUsbSharing`: the devices given back and shared
    // again around it). A failed start leaves the window idle.
    bool RestartIfProjecting(const std::function<void()>& apply = {}, bool withUsbSharing = false);
    bool Ask(int type, uint32_t titleId, uint32_t textId);
    void WriteFlag(const char* key, bool value);
    void SetAdvancedCapture(bool on);
    // The latency question (while AirProofQuestion holds); its box's tick
    // ends the asking.
    void ShowAirProofQuestion();

    void OnReceiverWebPage(uint32_t id);
    void OnAutoPowerManager(uint32_t id);
    void OnHideUi(uint32_t id);
    void OnEnableAsc(uint32_t id);
    void OnVersionItem(uint32_t id);
    void OnJpegQuality(uint32_t id);
    void OnMirror(uint32_t id);
    void OnExtend(uint32_t id);
    void OnAutoWifi(uint32_t id);
    void OnTvExpand(uint32_t id);
    void OnResolutionMode(uint32_t id);
    void OnCursorSize(uint32_t id);
    void OnToggleSpeedy(uint32_t id);
    void OnCodec(uint32_t id);
    void OnSpeedyMode(uint32_t id);

    FeatureHost& m_host;
    SessionControl& m_session;
    int m_resolutionMode;
    int m_jpegQuality;
    int m_cursorSize;
    int m_codecType;
    int m_tvWidth;
    int m_tvHeight;
    bool m_autoWifi;
    bool m_ownPowerScheme;
    bool m_advancedCapture;
    bool m_uiHidden;
    bool m_speedy;
    bool m_extend;
    bool m_airProofQuestion;
};

}  // namespace pemuapp
