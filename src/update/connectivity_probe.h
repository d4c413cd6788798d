#pragma once

#include <chrono>
#include <string>

namespace zelbus::update {

// Whether a TCP connection to "host:port" can be made within `timeout`: the Internet check
// before the update server is asked anything. The connection is closed at once.
bool canConnect(const std::string& hostAndPort,
                std::chrono::milliseconds timeout = std::chrono::seconds(3));

}  // namespace zelbus::update
