#include "bench/mirror_rig.h"

namespace bench {

bool MirrorRig::Start(const BenchOptions& o, bool withReceiver, std::string* error) {
    m_display = o.display;
    if (m_display.empty()) {
        m_xvfb = std::make_unique<testsupport::XvfbServer>(std::to_string(o.width) + "x" +
                                                           std::to_string(o.height) + "x24");
        if (!m_xvfb->Ok()) {
            *error = "Xvfb did not start";
            return false;
        }
        m_display = m_xvfb->Display();
    }
    if (!m_scene.Start(m_display, o.scene, o.width, o.height)) {
        *error = "cannot draw on " + m_display;
        return false;
    }
    if (!withReceiver) {
        return true;
    }
    if (!o.receiver.empty()) {
        // A real receiver takes the image channel on 515, else 8080.
        m_address = o.receiver;
        m_ports = {515, 8080};
        return true;
    }
    // The last receiver is the slowed one (--slow-receiver-fps).
    const auto ackFps = [&](int i) { return i == o.receivers - 1 ? o.slowReceiverFps : 0.0; };
    if (!m_receiver.Start(o.width, o.height, !o.ackOnly, ackFps(0))) {
        *error = "the receiver simulator did not start";
        return false;
    }
    for (int i = 1; i < o.receivers; ++i) {
        m_more.push_back(std::make_unique<ReceiverProcess>());
        if (!m_more.back()->Start(o.width, o.height, !o.ackOnly, ackFps(i))) {
            *error = "a further receiver simulator did not start";
            return false;
        }
    }
    m_simulator = true;
    m_ports = {m_receiver.Port()};
    return true;
}

std::vector<std::vector<uint16_t>> MirrorRig::AllPorts() const {
    std::vector<std::vector<uint16_t>> all = {m_ports};
    for (const auto& r : m_more) {
        all.push_back({r->Port()});
    }
    return all;
}

}  // namespace bench
