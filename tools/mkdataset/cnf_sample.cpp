// The configuration file of the sample set.
#include "common/layout.h"
#include "convert/config_convert.h"
#include "tools/mkdataset/sample.h"

namespace orv::sample {
namespace {

// Builds two records of OldCnf::kSize bytes, a header left all zero and one with the sample
// settings, and writes them in that order as the .CNF file. Both start zero-filled, so a field not
// set here stays zero.
void WriteCnf(const Context& c) {
  std::vector<std::uint8_t> header(OldCnf::kSize, 0), r(OldCnf::kSize, 0);
  rec::SetText(r.data(), OldCnf::TEXT_1, "ACME TRADING");
  rec::SetText(r.data(), OldCnf::TEXT_2, "MAIN STREET");
  rec::SetText(r.data(), OldCnf::TEXT_3, "SPRINGFIELD");
  rec::SetBool(r.data(), OldCnf::DATE_ORDER, true);
  rec::SetByte(r.data(), OldCnf::FLAG_42, 1);
  rec::SetByte(r.data(), OldCnf::FLAG_43, 0);
  rec::SetByte(r.data(), OldCnf::FLAG_80, 3);
  rec::SetText(r.data(), OldCnf::PRINTER_DEVICE, "LPT2");
  rec::SetBool(r.data(), OldCnf::SOUND_ON, true);
  WriteRecords(c.File(".CNF"), {header, r});
}

// Constructing this object hands WriteCnf over; nothing else in this file calls it.
const Registrar kCnf("CNF", 0, WriteCnf);

}  // namespace
}  // namespace orv::sample
