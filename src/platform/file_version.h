#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zelbus {

// The version "a.b.c.d" that our programs and libraries carry in an ELF note (owner "Maintix",
// type 1), read without running the file; empty when the file has none, is not an ELF file, is
// damaged or cannot be read. Reads are bounded by the file's size and by limits of their own.
std::string fileVersionText(const std::string& path);
// The same from a file's bytes.
std::string elfVersionText(std::span<const std::uint8_t> bytes);

// The file's modification date, "dd/mm/yyyy" in local time; empty when the file cannot be read.
std::string fileDateText(const std::string& path);

// The running program's file (/proc/self/exe); empty when the system does not tell.
std::string runningExecutable();

}  // namespace zelbus
