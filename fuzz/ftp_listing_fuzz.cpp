// The listings an FTP server sends, in both forms.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/ftp_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zelbus::update::parseListing(text, zelbus::update::ListingForm::kMlsd);
  zelbus::update::parseListing(text, zelbus::update::ListingForm::kList);
  zelbus::update::parseFtpTime(text);
  return 0;
}
