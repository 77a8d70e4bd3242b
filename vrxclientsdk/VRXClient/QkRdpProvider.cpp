#include "vrxclientsdk/VRXClient/QkRdpProvider.h"

#include "platform/clock.h"

namespace {

// A position younger than this is applied again when the viewport changes.
constexpr uint64_t kPositionFreshMs = 1500;
// Play modes from this one on show the whole screen.
constexpr uint8_t kWholeScreen = 0x80;
// The receiver's request for the lock-key states: a keyboard record of this
// type with every other field zero.
constexpr uint16_t kTypeLockKeys = 0x11;
// The replayed and dropped events are counted in the log this often at most.
constexpr uint64_t kInputCountIntervalMs = 1000;

}  // namespace

QkRdpProvider::QkRdpProvider() : QkRdpProvider(InputReplay::Shared()) {}

QkRdpProvider::QkRdpProvider(std::shared_ptr<InputReplay> replay)
    : m_Replay(std::move(replay)), m_LockKeys(m_Replay) {
    if (m_Replay->CanInject()) {
        SetPointInputType(kPointInputTouch);
    }
}

QkRdpProvider::~QkRdpProvider() {
    m_LockKeys.StopTimer();
    LockKeySync::ClearChannel(&CommandChannel());
    Shutdown();
}

void QkRdpProvider::SetViewport(int x, int y, int w, int h) {
    QK_LOGF(LOG_INFO, "SetViewport %d %d %d %d", x, y, w, h);
    m_Replay->SetViewport({x, y, w, h});
    if (GetStatus() == kVrxProjecting && m_HasPosition.load() &&
        platform::NowMs() - m_LastPositionMs.load() < kPositionFreshMs) {
        m_Replay->SendMouseMoveAbsolute(m_LastX.load(), m_LastY.load());
    }
}

int QkRdpProvider::Login(uint32_t ipv4, const char* name, const char* password) {
    LoginImpl(0, ipv4, name, password);
    const int rc = GetErrorCode();
    LockKeySync::SetChannel(rc < 0 ? nullptr : &CommandChannel());
    return rc;
}

int QkRdpProvider::StartPlayImage(uint8_t mode) {
    const int screen = CaptureScreen();
    // The receiver's positions span the picture: the captured area where
    // one is set (the extended screen), else the whole screen.
    const CaptureArea area = GetCaptureArea();
    m_Replay->SelectInputDisplay(screen, {area.x, area.y, area.width, area.height});
    VRXClient::StartPlayImage(mode);
    const int rc = GetErrorCode();
    if (rc >= 0) {
        m_Replay->StartTouch(screen);
        if (mode >= kWholeScreen && CommandChannel().IsProtocolAbove011C()) {
            m_LockKeys.SendLockKeyState();
            m_LockKeys.StartTimer();
        }
    }
    return rc;
}

int QkRdpProvider::StopPlayImage() {
    m_LockKeys.StopTimer();
    m_Replay->StopTouch();
    return VRXClient::StopPlayImage();
}

int QkRdpProvider::PausePlayImage() {
    m_LockKeys.StopTimer();
    return VRXClient::PausePlayImage();
}

void QkRdpProvider::Logout() {
    VRXClient::Logout();
    LockKeySync::SetChannel(nullptr);
}

bool QkRdpProvider::MayReplayInput() {
    const int status = GetStatus();
    return status == kVrxProjecting || status == kVrxPaused || status == kVrxScreenStream;
}

bool QkRdpProvider::Admit(const char* what) {
    const bool admitted = MayReplayInput();
    ++(admitted ? m_Replayed : m_Dropped);
    const uint64_t now = platform::NowMs();
    uint64_t last = m_LastCountMs.load();
    if (now - last >= kInputCountIntervalMs && m_LastCountMs.compare_exchange_strong(last, now)) {
        const uint32_t replayed = m_Replayed.exchange(0);
        const uint32_t dropped = m_Dropped.exchange(0);
        // Which keys or characters never goes to the log, only how many.
        QK_LOGF(admitted ? LOG_INFO : LOG_NOTICE,
                "Input from the receiver: %u events replayed, %u dropped (no screen shown); "
                "last: %s",
                replayed, dropped, what);
    }
    return admitted;
}

void QkRdpProvider::OnKeyboardCommand(const ByteString& record) {
    VRXClient::OnKeyboardCommand(record);
    InputReplay::KeyRecord key;
    if (!InputReplay::ParseKeyRecord(record, &key)) {
        QK_LOGF(LOG_NOTICE, "OnKeyboardCommand: record of %d bytes ignored",
                static_cast<int>(record.size()));
        return;
    }
    // The receiver asks for the lock keys' states: an answer, not input.
    if (key.type == kTypeLockKeys && key.timeZero && key.code == 0 && key.value == 0) {
        if (CommandChannel().IsProtocolAbove011C()) {
            m_LockKeys.SendLockKeyState();
        }
        return;
    }
    if (Admit("key")) {
        m_Replay->InjectKeyEvent(record);
    }
}

void QkRdpProvider::OnMouseCommand(const ByteString& record) {
    VRXClient::OnMouseCommand(record);
    if (!Admit("mouse")) {
        return;
    }
    m_Replay->InjectMouseEvent(record);
}

void QkRdpProvider::OnPointerPosition(uint16_t x, uint16_t y) {
    if (!Admit("pointer")) {
        return;
    }
    m_LastX = x;
    m_LastY = y;
    m_LastPositionMs = platform::NowMs();
    m_HasPosition = true;
    m_Replay->SendMouseMoveAbsolute(x, y);
}

void QkRdpProvider::OnTouchEvent(int id, int x, int y, int state) {
    VRXClient::OnTouchEvent(id, x, y, state);
    if (!Admit("touch")) {
        return;
    }
    m_Replay->SetFingerInfo(id, x, y, state);
}

void QkRdpProvider::OnSidebar(uint8_t) {}

void QkRdpProvider::OnStringInput(const ByteString& record) {
    VRXClient::OnStringInput(record);
    if (!Admit("text")) {
        return;
    }
    m_Replay->SendUnicodeString(record);
}
