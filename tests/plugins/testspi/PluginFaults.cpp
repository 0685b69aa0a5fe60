#include "PluginFaults.h"
#include "PluginFiles.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace {

// Volatile, so that the compiler keeps what a plug-in would do at run time.
int* volatile nowhere = nullptr;
volatile int deepest = INT_MAX;
volatile bool forever = true;
volatile std::size_t overrunBytes = 600;
volatile std::size_t heapBlockBytes = 16;

void writeThroughNull() {
    *nowhere = 1;
}

// Each frame holds a page, and the sum after the call keeps it from being a loop.
int recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= deepest) {
        return frame[0];
    }
    return recurse(depth + 1) + frame[0];
}

void loopForever() {
    while (forever) {
    }
}

// Writes past a small block of the process heap over its neighbour, then
// frees it, as a decoder that misjudges a row does.
void corruptTheHeap() {
    const HANDLE heap = GetProcessHeap();
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, heapBlockBytes));
    if (!block) {
        return;
    }
    volatile unsigned char* bytes = block;
    for (std::size_t i = 0; i < heapBlockBytes * 4; ++i) {
        bytes[i] = 0xCC;
    }
    HeapFree(heap, 0, block);
}

// A version text followed by a description that no one asked for.
void overrun(char* buffer) {
    if (!buffer) {
        return;
    }
    volatile char* bytes = buffer;
    const char version[] = "00IN";
    for (std::size_t i = 0; i < overrunBytes; ++i) {
        bytes[i] = i < 4 ? version[i] : 'x';
    }
}

} // namespace

void failIfChosen(const Answers& answers, const std::string& function, char* buffer) {
    if (!answers.has("fault") || answers.text("fault-in", "GetPicture") != function) {
        return;
    }
    const std::string fault = answers.text("fault", "");
    appendToFile(ownModulePath() + ".faults",
                 fault + " " + function + " " + std::to_string(GetCurrentProcessId()) + "\n");
    if (fault == "null-write") {
        writeThroughNull();
    } else if (fault == "stack-overflow") {
        recurse(0);
    } else if (fault == "endless-loop") {
        loopForever();
    } else if (fault == "heap-corruption") {
        corruptTheHeap();
    } else if (fault == "overrun") {
        overrun(buffer);
    }
}
