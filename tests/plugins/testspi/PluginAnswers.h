#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a test told the test plug-in to answer: key=value lines of a text file.
class Answers {
public:
    explicit Answers(const std::string& text);

    // The answers for a call about this file: a key written "key@name" stands
    // for "key" when the file's name (without its folder) is name.
    Answers ForFile(const std::string& fileName) const;
    // The answers with "prefix" + key standing for key, where written.
    Answers Prefixed(const std::string& prefix) const;

    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // The value as written, or fallback when the key is missing.
    std::string text(const std::string& key, const std::string& fallback) const;
    // A decimal number, or fallback when the key is missing or not a number.
    long number(const std::string& key, long fallback) const;
    // A list of RRGGBB colours separated by commas; entries that are no colour are left out.
    std::vector<std::uint32_t> colours(const std::string& key) const;
    // One RRGGBB colour, or fallback.
    std::uint32_t colour(const std::string& key, std::uint32_t fallback) const;
    // Bytes written as pairs of hex digits, such as 0401; a pair that is no byte ends them.
    std::vector<std::uint8_t> bytes(const std::string& key) const;

private:
    std::map<std::string, std::string> values_;
};
