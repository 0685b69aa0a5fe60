/*
 * Splits key=value text into a map of strings and converts a value only when a getter asks for it.
 * What cannot be converted makes a getter fall back, skip the entry or stop, so no bad value is
 * reported as an error. ForFile and Prefixed return changed copies, which lets a caller narrow the
 * answers in steps while the original stays as it was.
 */
#include "PluginAnswers.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// The end pointer of an empty text also points at a terminator, hence the first test. "12x" stops
// at the x and is refused.
bool parsed(const std::string& text, const char* end) {
    return !text.empty() && *end == '\0';
}

} // namespace

Answers::Answers(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first = splits, so a value may contain more of them. A repeated key keeps its last
        // value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values_[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
}

Answers Answers::ForFile(const std::string& fileName) const {
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
    const std::string name = fileName.substr(fileName.find_last_of("\\/:") + 1);
    Answers answers = *this;
    const std::string suffix = "@" + name;
    for (const auto& [key, value] : values_) {
        if (key.size() > suffix.size() &&
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Replaces the plain key's value in the copy; the loop runs over the original map,
            // which stays unchanged.
            answers.values_[key.substr(0, key.size() - suffix.size())] = value;
        }
    }
    return answers;
}

Answers Answers::Prefixed(const std::string& prefix) const {
    Answers answers = *this;
    for (const auto& [key, value] : values_) {
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0) {
            answers.values_[key.substr(prefix.size())] = value;
        }
    }
    return answers;
}

std::string Answers::text(const std::string& key, const std::string& fallback) const {
    const auto found = values_.find(key);
    return found == values_.end() ? fallback : found->second;
}

long Answers::number(const std::string& key, long fallback) const {
    const std::string value = text(key, "");
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    return parsed(value, end) ? number : fallback;
}

std::vector<std::uint32_t> Answers::colours(const std::string& key) const {
    std::vector<std::uint32_t> list;
    std::istringstream entries(text(key, ""));
    for (std::string entry; std::getline(entries, entry, ',');) {
        char* end = nullptr;
        const unsigned long rgb = std::strtoul(entry.c_str(), &end, 16);
        if (parsed(entry, end) && rgb <= 0xFFFFFF) {
            list.push_back(static_cast<std::uint32_t>(rgb));
        }
    }
    return list;
}

std::uint32_t Answers::colour(const std::string& key, std::uint32_t fallback) const {
    const std::vector<std::uint32_t> list = colours(key);
    return list.empty() ? fallback : list.front();
}

std::vector<std::uint8_t> Answers::bytes(const std::string& key) const {
    const std::string hex = text(key, "");
    std::vector<std::uint8_t> list;
    // An odd last digit is ignored: "040" gives the single byte 04.
    for (std::size_t i = 0; i + 2 <= hex.size(); i += 2) {
        const auto digit = [&](std::size_t at) {
            return std::isxdigit(static_cast<unsigned char>(hex[at]));
        };
        if (!digit(i) || !digit(i + 1)) {
            break;
        }
        list.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return list;
}
