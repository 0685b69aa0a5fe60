#pragma once

// GetPluginInfo's answer: copies text number `number` into buf, truncated to
// buflen - 1 characters and terminated; returns the characters copied, without
// the terminator, or 0 for an unknown number.
int copyPluginInfo(int number, char* buf, int buflen);
