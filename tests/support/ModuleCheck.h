// The two independent readers of every module the tests write: libopenmpt
// must load it with nothing in its log, and libxmp must load it and count
// what we wrote.
//
//   expectPlayersAccept(bytes, {.channels = 4, .patterns = 2, .orders = 2,
//                               .instruments = 1, .samples = 3});
#pragma once

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include "XmImage.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korven::test {

struct ModuleCounts {
    int channels = 0;
    int patterns = 0;
    int orders = 0;
    int instruments = 0;
    int samples = 0; // sample headers written, empty ones included
};

inline std::ostream& operator<<(std::ostream& os, const ModuleCounts& c) {
    return os << "{channels " << c.channels << ", patterns " << c.patterns << ", orders " << c.orders
              << ", instruments " << c.instruments << ", samples " << c.samples << "}";
}

// libopenmpt's module with what it logged while loading.
struct OpenmptLoad {
    std::unique_ptr<openmpt::module> module;
    std::string log;
    std::string error; // the exception text when it refused the module
};

inline OpenmptLoad loadWithOpenmpt(const std::vector<uint8_t>& bytes) {
    OpenmptLoad load;
    std::ostringstream log;
    try {
        load.module = std::make_unique<openmpt::module>(bytes, log);
    } catch (const std::exception& e) {
        load.error = e.what();
    }
    load.log = log.str();
    return load;
}

// libxmp's load result and counts (result 0 = loaded).
struct XmpLoad {
    int result = -1;
    ModuleCounts counts;
    std::string type;
};

inline XmpLoad loadWithXmp(const std::vector<uint8_t>& bytes) {
    XmpLoad load;
    xmp_context ctx = xmp_create_context();
    load.result = xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size()));
    if (load.result == 0) {
        xmp_module_info info{};
        xmp_get_module_info(ctx, &info);
        load.counts = {info.mod->chn, info.mod->pat, info.mod->len, info.mod->ins, info.mod->smp};
        load.type = info.mod->type;
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return load;
}

inline ModuleCounts countsOf(const openmpt::module& m) {
    return {int(m.get_num_channels()), int(m.get_num_patterns()), int(m.get_num_orders()),
            int(m.get_num_instruments()), int(m.get_num_samples())};
}

// Both readers load the module cleanly and agree with the expected counts.
// libopenmpt is asked for all but the samples; libxmp for all five. libxmp's
// XM loader adds one blank pattern of its own behind the stored ones (for
// order entries that name a pattern the file lacks), so it counts one more.
inline void expectPlayersAccept(const std::vector<uint8_t>& bytes, const ModuleCounts& expected) {
    SCOPED_TRACE(::testing::Message() << "module of " << bytes.size() << " bytes, expected " << expected);
    const OpenmptLoad mpt = loadWithOpenmpt(bytes);
    ASSERT_TRUE(mpt.module) << "libopenmpt refused the module: " << mpt.error;
    EXPECT_EQ(mpt.log, "") << "libopenmpt logged while loading";
    EXPECT_EQ(mpt.module->get_metadata("type"), "xm");
    const ModuleCounts mc = countsOf(*mpt.module);
    EXPECT_EQ(mc.channels, expected.channels);
    EXPECT_EQ(mc.patterns, expected.patterns);
    EXPECT_EQ(mc.orders, expected.orders);
    EXPECT_EQ(mc.instruments, expected.instruments);

    const XmpLoad xmp = loadWithXmp(bytes);
    ASSERT_EQ(xmp.result, 0) << "libxmp refused the module";
    EXPECT_EQ(xmp.counts.channels, expected.channels);
    EXPECT_EQ(xmp.counts.patterns, expected.patterns + 1);
    EXPECT_EQ(xmp.counts.orders, expected.orders);
    EXPECT_EQ(xmp.counts.instruments, expected.instruments);
    EXPECT_EQ(xmp.counts.samples, expected.samples);
}

// The same, with the counts that the module's own headers state.
inline void expectPlayersAcceptAsStored(const std::vector<uint8_t>& bytes) {
    const XmModuleData m = parseXm(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    expectPlayersAccept(bytes, {m.channels, m.patternCount, m.songLength, m.instrumentCount, m.totalSampleHeaders()});
}

} // namespace korven::test
