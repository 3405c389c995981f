// The PDF library's failures to get memory, its own or the compression's inside it, are error
// 7 as every other failure to get memory is; its other failures are the printer's 57.
#include <gtest/gtest.h>
#include <hpdf.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "devices/printers/pdf_stream_fixture.h"
#include "devices/storage/files_fixture.h"
#include "model/errors.h"
#include "printers/pdf_document.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUENTARO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENTARO_ASAN 1
#endif
#endif

namespace quentaro {
namespace {

TEST(PdfErrors, EveryFailureToGetMemoryIsError7) {
    struct Case {
        unsigned long error;
        unsigned long detail;
        int number;
    };
    const unsigned long zlibMemory = static_cast<unsigned long>(-4);  // Z_MEM_ERROR
    const unsigned long zlibStream = static_cast<unsigned long>(-2);  // Z_STREAM_ERROR
    const Case cases[] = {
        {HPDF_FAILD_TO_ALLOC_MEM, 0, kErrorOutOfMemory},
        {HPDF_ZLIB_ERROR, zlibMemory, kErrorOutOfMemory},
        {HPDF_ZLIB_ERROR, zlibStream, kErrorDeviceIo},
        {HPDF_INVALID_DOCUMENT, 0, kErrorDeviceIo},
        {HPDF_PAGE_INVALID_FONT, 0, kErrorDeviceIo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pdfErrorNumber(c.error, c.detail), c.number) << std::hex << c.error;
    }
}

#ifndef QUENTARO_ASAN
// The address space of this process in bytes, as the kernel counts it against RLIMIT_AS.
rlim_t addressSpace() {
    std::ifstream status("/proc/self/statm");
    unsigned long pages = 0;
    status >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// A document made in full, then saved when small pieces of memory are still to be had but no
// large one: the compression of its page streams (zlib's window and tables, pieces of 64 KiB)
// gets no memory, as under a memory limit. In a child process, whose limit goes with it: the
// address space is limited, filled with blocks of 8 KiB, and every other block is freed again.
TEST(PdfErrors, ACompressionWithoutMemoryIsError7) {
#ifdef QUENTARO_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    const SetupRecord setup = testing::codedSetup();
    const std::vector<PrintedPage> pages =
        testing::renderPages(setup, testing::statementStream(setup, 3));
    const int status =
        testing::inChild([] { return true; },
                         [&] {
                             PdfDocument document(Paper::Letter);
                             for (const PrintedPage& page : pages) {
                                 document.addPage(page);
                             }
                             std::vector<void*> blocks;
                             blocks.reserve(1 << 20);
                             const rlimit limit{addressSpace() + (1 << 20), RLIM_INFINITY};
                             if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                                 return int(testing::kChildSkipped);
                             }
                             while (void* block = std::malloc(8 * 1024)) {
                                 if (blocks.size() == blocks.capacity()) {
                                     return int(testing::kChildSkipped);
                                 }
                                 blocks.push_back(block);
                             }
                             for (std::size_t i = 0; i < blocks.size(); i += 2) {
                                 std::free(blocks[i]);
                             }
                             document.save({}, [](std::string_view) {});
                             return 0;  // saved after all
                         });
    if (status == testing::kChildSkipped) {
        GTEST_SKIP() << "no address-space limit here";
    }
    EXPECT_EQ(status, kErrorOutOfMemory);
#endif
}

}  // namespace
}  // namespace quentaro
