// What the bar of downloads under way says of each.
#include <gtest/gtest.h>

#include "download_progress.h"

using veltrin::app::internal::downloadProgressText;
using veltrin::app::internal::DownloadUnderWay;

TEST(ShellDownloadProgress, TheTextSaysHowFarWhereTheSizeIsKnownAndHowMuchWhereNot) {
    const struct {
        DownloadUnderWay download;
        const char* text;
    } cases[] = {
        {{"orders.xlsx", 0, 2000, {}}, "Downloading orders.xlsx: 0%"},
        {{"orders.xlsx", 999, 2000, {}}, "Downloading orders.xlsx: 49%"},
        {{"orders.xlsx", 2000, 2000, {}}, "Downloading orders.xlsx: 100%"},
        {{"orders.xlsx", 5000, 2000, {}}, "Downloading orders.xlsx: 100%"},  // a server that said too little
        {{"export.zip", 512, std::nullopt, {}}, "Downloading export.zip: 512 bytes"},
        {{"export.zip", 3'250'000, std::nullopt, {}}, "Downloading export.zip: 3.2 MB"},
        {{"export.zip", 3'250'000, 0, {}}, "Downloading export.zip: 3.2 MB"},
        // What a page named is shown as the file will be named: no path, nothing invisible.
        {{"../invoice\xE2\x80\xAE"
          "fdp.exe",
          1,
          2,
          {}},
         "Downloading _._invoice_fdp.exe: 50%"},
        {{"", 1, 2, {}}, "Downloading download.bin: 50%"},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadProgressText(c.download), c.text);
}
