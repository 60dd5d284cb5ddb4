// pipelines.bin without a device: the file's own checks and Vulkan's header
// checked against the device's identity. tests/gpu/PipelineCacheTest.cpp does
// the same with lavapipe's real data.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "rhi/PipelineCache.hpp"

namespace ovra::rhi {
namespace {

// The device that files are decoded for in both tests. The foreign cases copy it and change one
// field apiece.
const PipelineCacheIdentity kDevice{.vendorId = 0x10005, .deviceId = 0x0000, .uuid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                                     11, 12, 13, 14, 15, 16}};

// Writes the low byte first whatever the host's byte order: 32 becomes the bytes 20 00 00 00 in
// hex.
void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>(value >> (8 * i));
  }
}

/// Pipeline cache data as a driver writes it: VkPipelineCacheHeaderVersionOne, then its own bytes.
std::string driverData(const PipelineCacheIdentity& identity, uint32_t headerSize = 32, uint32_t version = 1) {
  // The header is four 32-bit values and a 16-byte UUID, 32 bytes in all. headerSize and version
  // change just the numbers written, not the layout, so a test can claim a size that does not fit
  // the data.
  std::string data;
  putU32(data, headerSize);
  putU32(data, version);
  putU32(data, identity.vendorId);
  putU32(data, identity.deviceId);
  data.append(reinterpret_cast<const char*>(identity.uuid.data()), identity.uuid.size());
  data += "the driver's own entries";
  return data;
}

TEST(PipelineCacheFile, OwnDataRoundTrips) {
  const std::string data = driverData(kDevice);
  // Encoding wraps the driver's bytes in the file's own header, and decoding has to take exactly
  // that off again, as the driver expects its data unchanged.
  const auto decoded = decodePipelineCacheFile(encodePipelineCacheFile(data), kDevice);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, data);
}

TEST(PipelineCacheFile, ForeignOrBrokenFilesAreRefused) {
  PipelineCacheIdentity otherVendor = kDevice;
  otherVendor.vendorId = 0x10DE;
  PipelineCacheIdentity otherDevice = kDevice;
  otherDevice.deviceId = 0x2484;
  PipelineCacheIdentity otherDriver = kDevice;
  // Changes the last of the 16 bytes, so comparing just the front of the UUID would not pass.
  otherDriver.uuid[15] = 99;
  const std::string good = encodePipelineCacheFile(driverData(kDevice));
  std::string badChecksum = good;
  // Flipping one bit keeps the length right, which leaves the checksum to notice the damage.
  badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x20);

  struct Case {
    const char* what;
    std::string bytes;
    std::string_view fault;
  };
  // The first seven cases are encoded properly, so the file's own checks pass and the fault lies
  // in the data inside. That data is 32 + 24 = 56 bytes, so a header size of 16 is too small and
  // 4096 runs past the end. IDs are printed in hex with at least four digits.
  const Case cases[] = {
      {"another vendor", encodePipelineCacheFile(driverData(otherVendor)), "made by device 10de:0000"},
      {"another device", encodePipelineCacheFile(driverData(otherDevice)), "made by device 10005:2484"},
      {"another driver build", encodePipelineCacheFile(driverData(otherDriver)), "UUID"},
      {"header version", encodePipelineCacheFile(driverData(kDevice, 32, 2)), "header version is 2"},
      {"header size too small", encodePipelineCacheFile(driverData(kDevice, 16)), "header size 16"},
      {"header size past the data", encodePipelineCacheFile(driverData(kDevice, 4096)), "header size 4096"},
      {"no header", encodePipelineCacheFile("short"), "no pipeline cache header"},
      {"empty file", "", "wrong magic"},
      {"a shader entry", "TDSHADER....", "wrong magic"},
      {"cut in the file's header", good.substr(0, 20), "cut short"},
      {"cut in the data", good.substr(0, good.size() - 5), "not the"},
      {"bytes appended", good + "zz", "not the"},
      {"checksum", badChecksum, "checksum"},
  };
  for (const Case& c : cases) {
    const auto decoded = decodePipelineCacheFile(c.bytes, kDevice);
    ASSERT_FALSE(decoded) << c.what;
    // Matching part of the message makes sure that a file is refused for the fault it has, and not
    // by some other check that happened to fail first.
    EXPECT_NE(decoded.error().find(c.fault), std::string::npos) << c.what << ": " << decoded.error();
  }
}

} // namespace
} // namespace ovra::rhi
