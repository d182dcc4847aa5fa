// What one client, or all of them, may hold of the server. One thread serves
// every connection from an epoll loop, so an idle or slow client costs a
// little memory, never a thread; these bound that memory and the time it is
// held (docs/http.md lists them).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace host::live {

constexpr size_t kBodyLimit = size_t{16} * 1024;             // a POST body, however it is sent
constexpr size_t kDroppedBodyLimit = size_t{1} << 20;        // read past that limit to answer 413
constexpr size_t kLineLimit = size_t{8} * 1024;              // the path, and each header line
constexpr size_t kConnectionMemory = size_t{32} * 1024;      // request line and headers, all of them
constexpr unsigned kConnectionLimit = 2000;                  // open connections in all
constexpr unsigned kSpareConnections = 64;                   // taken past it while one is made room for
constexpr unsigned kConnectionsPerAddress = 64;              // open connections of one client address
constexpr int kStreamLimit = 64;                             // event streams in all
constexpr int kStreamsPerAddress = 8;                        // event streams of one client address
constexpr unsigned kIdleSeconds = 10;                        // a connection with nothing sent or read
constexpr unsigned kStalledStreamSeconds = 5;                // a stream whose page reads nothing
constexpr int kStreamSendBuffer = 64 * 1024;                 // what the kernel holds of a stream unsent
constexpr size_t kStreamBlock = size_t{16} * 1024;           // what a stream hands the library at a time
constexpr auto kRequestDeadline = std::chrono::seconds(10);  // a whole request and its answer
constexpr auto kIdleComment = std::chrono::seconds(1);       // a stream with no news says so this often
constexpr int kInspectTries = 20;                            // updates an inspector report is waited for
constexpr size_t kStaticFileLimit = size_t{4} * 1024 * 1024;
// What a request may send in all, whatever it is: its headers, its body and
// what is dropped of it, and the framing around the body (chunk sizes, and
// the extensions the library skips without handing them on).
constexpr uint64_t kRequestBytes = kConnectionMemory + kBodyLimit + kDroppedBodyLimit + uint64_t{64} * 1024;

}  // namespace host::live
