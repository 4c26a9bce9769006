// The page of the report (report.html) as a browser shows it: it stands on its own (no
// script, nothing fetched from outside), a real browser opens and draws it, the totals
// on the page are the report's, and what does not agree comes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/reconcile/amount.h"
#include "convert/reconcile/report.h"
#include "support/converted_set.h"
#include "support/headless_browser.h"
#include "tools/json_reader.h"

namespace orv::testing {
namespace {

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing on the page reaches outside it.
void ExpectSelfContained(const std::string& html) {
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  EXPECT_EQ(html.find("@import"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  std::string rest = html;
  const std::string svg_namespace = "http://www.w3.org/2000/svg";
  for (std::size_t at; (at = rest.find(svg_namespace)) != std::string::npos;)
    rest.erase(at, svg_namespace.size());
  EXPECT_EQ(rest.find("http:"), std::string::npos);
  EXPECT_EQ(rest.find("https:"), std::string::npos);
}

// The cells of the totals row of the trial balance as the browser holds them.
std::vector<std::pair<std::string, std::string>> TotalCells(const std::string& dom) {
  const std::size_t row = dom.find("<tr id=\"tb-total\">");
  EXPECT_NE(row, std::string::npos) << dom.substr(0, 2000);
  if (row == std::string::npos) return {};
  const std::string tr = dom.substr(row, dom.find("</tr>", row) - row);
  std::vector<std::pair<std::string, std::string>> cells;
  const std::string mark = "data-cents=\"";
  for (std::size_t at = tr.find(mark); at != std::string::npos; at = tr.find(mark, at)) {
    at += mark.size();
    const std::size_t quote = tr.find('"', at);
    const std::size_t text = tr.find('>', quote) + 1;
    cells.emplace_back(tr.substr(at, quote - at), tr.substr(text, tr.find('<', text) - text));
  }
  return cells;
}

TEST(ReportPage, TheBrowserShowsTheReportsTrialBalance) {
  ORV_SKIP_WITHOUT_BROWSER();
  ConvertedSet s;
  s.MakeAndConvert({"--unusual"}, "yy");
  if (HasFatalFailure()) return;
  const std::filesystem::path page = s.set / "ACME.orv-backup" / "report.html";
  const std::string html = ReadText(page);
  ExpectSelfContained(html);

  ScratchDir profile;
  const ProgramRun dom = OpenInBrowser(page, profile.path(), "--dump-dom");
  ASSERT_EQ(dom.exit_code, 0) << dom.out.substr(0, 2000);
  EXPECT_NE(dom.out.find("the conversion is proven"), std::string::npos);
  EXPECT_NE(dom.out.find("data-balanced=\"true\""), std::string::npos);
  EXPECT_NE(dom.out.find("<svg"), std::string::npos);

  // The totals the page shows are those of report.json, to the cent.
  const Json report = ParseJson(ReadText(s.set / "ACME.orv-backup" / "report.json"));
  long long sums[8] = {};
  for (const Json& a : report["proof"]["trial_balance"].items) {
    const char* keys[] = {"old_balance_kept", "new_balance", "old_budget",  "new_budget",
                          "old_debits",       "new_debits",  "old_credits", "new_credits"};
    for (int k = 0; k < 8; ++k) sums[k] += std::stoll(a[keys[k]].text);
  }
  const auto cells = TotalCells(dom.out);
  ASSERT_EQ(cells.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(cells[static_cast<std::size_t>(k)].first, std::to_string(sums[k])) << k;
    EXPECT_EQ(cells[static_cast<std::size_t>(k)].second, reconcile::MoneyText(sums[k])) << k;
  }
  EXPECT_NE(sums[4], 0) << "the sample set has G/L activity";

  // The browser draws it.
  ScratchDir shot_profile;
  const std::filesystem::path shot = shot_profile / "page.png";
  const ProgramRun drawn =
      OpenInBrowser(page, shot_profile.path(), "--screenshot=" + shot.string());
  EXPECT_EQ(drawn.exit_code, 0);
  ASSERT_TRUE(std::filesystem::exists(shot));
  const std::string png = ReadText(shot);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_GT(png.size(), 20000u) << "a page with tables and a chart";
}

// The bars of the chart stay within it whatever the amounts: a month whose amounts are
// negative, and larger than any positive one, is drawn to the same scale.
TEST(ReportPage, TheChartsBarsStayWithinItForNegativeAmounts) {
  reconcile::ReconcileResult r;
  r.set_name = "ACME";
  r.proof.gl_months[198701].debits = {100'00, 100'00};
  r.proof.gl_months[198702].debits = {-2'147'483'648'00LL, -2'147'483'648'00LL};
  r.proof.gl_months[198702].credits = {-5'00, 7'00};
  const std::string html = reconcile::HtmlReport(r);
  const std::string mark = "height=\"";
  int bars = 0;
  for (std::size_t at = html.find("<rect"); at != std::string::npos;
       at = html.find("<rect", at + 1)) {
    const std::size_t h = html.find(mark, at) + mark.size();
    const int height = std::stoi(html.substr(h, html.find('"', h) - h));
    EXPECT_GE(height, 0);
    EXPECT_LE(height, 150);
    ++bars;
  }
  EXPECT_EQ(bars, 8);
  EXPECT_NE(html.find("height=\"150\""), std::string::npos);  // the largest, the negative one
}

TEST(ReportPage, WhatDoesNotAgreeComesFirst) {
  ORV_SKIP_WITHOUT_BROWSER();
  ConvertedSet s;
  s.MakeAndConvert({}, "nn");
  if (HasFatalFailure()) return;
  // One cent more on a G/L line after the conversion.
  Bytes glt = s.set.Read("ACME.GLT");
  constexpr std::size_t kSize = 69, kAmount = 62;
  std::uint8_t* r = glt.data() + 3 * kSize + kAmount;
  Real6 amount = Real6::FromBytes(r);
  Real6::FromDouble(amount.ToDouble() + 1).ToBytes(r);
  s.set.Write("ACME.GLT", glt);
  ScratchDir out;
  const ProgramRun made =
      RunBuilt(BuiltProgram("orvdump"),
               {"--summary", "--format", "html", "--before", s.old_files.path().string(), "--after",
                s.set.path().string(), "ACME"},
               out.path(), "");
  EXPECT_EQ(made.exit_code, 1);
  out.Write("page.html", Bytes(made.out.begin(), made.out.end()));
  ExpectSelfContained(made.out);

  ScratchDir profile;
  const ProgramRun dom = OpenInBrowser(out / "page.html", profile.path(), "--dump-dom");
  ASSERT_EQ(dom.exit_code, 0);
  EXPECT_NE(dom.out.find("is NOT proven"), std::string::npos);
  const std::size_t differences = dom.out.find("id=\"differences\"");
  const std::size_t first = dom.out.find("class=\"bad difference\"");
  const std::size_t trial = dom.out.find("id=\"trial-balance\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(differences, first);
  EXPECT_LT(first, trial);
  EXPECT_NE(dom.out.find("ACME.GLT record 3, account", first), std::string::npos)
      << dom.out.substr(first, 400);
}

}  // namespace
}  // namespace orv::testing
