#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// A benchmark's figures: printed as they come and kept for the results file.
class TReport {
public:
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        text_ += text;
        text_ += "\n";
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
    void Blank() { Line("%s", ""); }
    // Writes the figures to the file, in place of what it holds or after it.
    void Save(const std::string& path, bool append = false) const {
        if (path.empty())
            return;
        std::FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb");
        if (!file) {
            std::printf("cannot write %s\n", path.c_str());
            return;
        }
        std::fputs(text_.c_str(), file);
        std::fclose(file);
    }

private:
    std::string text_;
};
