#pragma once

#include <map>
#include <string>
#include <vector>

// What the shell's recycle bin holds from one folder, as the shell shows it
// (under Wine: the trash folder of the prefix's user). Made before a
// deletion, it tells afterwards which names the bin has gained from there;
// items of earlier runs with the same names are counted out.
class RecycleBinWatch {
public:
    // The folder as the test folders name it (ANSI).
    explicit RecycleBinWatch(const std::string& folder);

    // The names that the bin holds more of than when the watch began, sorted.
    std::vector<std::wstring> Gained() const;

private:
    std::map<std::wstring, int> Count() const;

    std::wstring folder_;
    std::map<std::wstring, int> before_;
};
