// A virtual monitor for tests: a screen layout the test sets, planned as the
// X11 form plans it, every call recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/display/virtual_monitor.h"

namespace platform {

class FakeVirtualMonitor final : public VirtualMonitor {
public:
    bool supported = true;
    std::string version = "1.6";
    ScreenLayout layout{1280, 720, 2560, 720, {{0, 0, 1280, 720}}};
    std::vector<std::string> calls;

    bool Supported() override { return supported; }
    std::string Version() override { return version; }
    bool Add() override {
        calls.push_back("Add");
        if (!supported) {
            return false;
        }
        if (!m_area) {
            const std::optional<VirtualMonitorPlan> plan = PlanVirtualMonitor(layout);
            if (!plan) {
                return false;
            }
            m_area = plan->area;
            m_sizeBefore = {0, 0, layout.width, layout.height};
            layout.width = plan->screenWidth;
            layout.height = plan->screenHeight;
        }
        return true;
    }
    std::optional<ScreenArea> Area() override { return m_area; }
    void Remove() override {
        calls.push_back("Remove");
        if (m_area) {
            m_area.reset();
            layout.width = m_sizeBefore.width;
            layout.height = m_sizeBefore.height;
        }
    }
    std::string LastError() override { return m_area ? std::string() : "no room"; }

private:
    std::optional<ScreenArea> m_area;
    ScreenArea m_sizeBefore;
};

}  // namespace platform
