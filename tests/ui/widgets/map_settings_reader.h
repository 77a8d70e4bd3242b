// A SettingsReader over a map: the settings a receiver-row test gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/widgets/receiver_row_client.h"

namespace widgettest {

class MapSettingsReader final : public ui::SettingsReader {
public:
    using Values = std::map<std::string, std::string, std::less<>>;

    MapSettingsReader() = default;
    explicit MapSettingsReader(Values values) : m_values(std::move(values)) {}
    std::optional<std::string> ReadSetting(std::string_view key) const override {
        auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void Set(std::string key, std::string value) { m_values[std::move(key)] = std::move(value); }

private:
    Values m_values;
};

}  // namespace widgettest
