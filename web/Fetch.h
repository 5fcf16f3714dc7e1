// Downloading one address into a local file (pages, API answers, images) over libcurl.
#pragma once

#include <string>

namespace web {

// Timeouts of one transfer. A connection that cannot be made within connectSeconds, or a transfer
// that delivers nothing for stallSeconds, fails like an address that cannot be opened; a body that
// stalls or breaks off part way keeps what arrived, like any read that fails mid-body.
// 0 leaves curl's own connect timeout (300 s) and turns the stall limit off.
struct FetchOptions
{
    long connectSeconds = 60;
    long stallSeconds = 60;
};

// Once per process, in main, before any thread starts (curl_global_init).
void InitNetwork();
void ShutdownNetwork();

// The five browser agents, index 0..4.
const char* UserAgentText(int index);

// Draws the next index 0..4 from the program's fixed pseudo-random sequence (state starts at 0,
// never reseeded); the first three draws of a process give 0, 0 and 4.
int NextUserAgentIndex();

// Downloads address into path. Afterwards a file exists at path exactly when the address could be
// opened; it then holds the body byte for byte, whatever the HTTP status. An older file at path is
// deleted when the address cannot be opened. Draws one user agent. Never throws. Returns the final
// answer's HTTP status, 0 when none arrived.
long FetchUrlToFile(const std::string& address, const std::string& path, const FetchOptions& options = {});

// Image download on the same machinery, without drawing a user agent. Returns whether a file was
// written. Never throws.
bool DownloadImageToFile(const std::string& address, const std::string& path, const FetchOptions& options = {});

} // namespace web
