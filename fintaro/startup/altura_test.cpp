#include "fintaro/startup/altura.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fintaro::AlturaAjustavel;

win::RECT linhas(int top, int bottom) { return {10, top, 200, bottom}; }

// Which empty bands between rows of controls give height, and how much: the biggest first, so
// the bands even out, each keeping its least spacing; the frame (as tall as the form) and a
// label lying within a field's row make no band.
TEST(AlturaAjustavel, TheEmptyBandsBetweenRowsGiveTheBiggestFirstKeepingTheirSpacing) {
    const win::RECT moldura{0, 0, 300, 200};
    // Rows at 20-42 (a label at 24-41 in it), 52-74 and 80-102: bands of 10 (42-52) and 6 (74-80).
    const std::vector<win::RECT> projeto{moldura, linhas(20, 42), linhas(24, 41), linhas(52, 74), linhas(80, 102)};
    struct Caso {
        int falta, folga;
        std::vector<AlturaAjustavel::Dobra> dobras;
    } casos[] = {
        {3, 4, {{52, 3}}},             // the biggest band alone, while it stays the biggest
        {4, 4, {{52, 4}}},             // down to the other's size
        {6, 4, {{52, 5}, {80, 1}}},    // then both, a pixel each, the upper first
        {20, 4, {{52, 6}, {80, 2}}},   // no band under its spacing: the rest is not given
        {5, 10, {}},                   // a spacing as wide as the bands: nothing
        {0, 4, {}},                    // the form fits
    };
    for (const Caso& c : casos) {
        const auto dobras = AlturaAjustavel::vaos(projeto, 200, c.falta, c.folga);
        ASSERT_EQ(dobras.size(), c.dobras.size()) << "falta " << c.falta << ", folga " << c.folga;
        for (std::size_t i = 0; i < dobras.size(); ++i) {
            EXPECT_EQ(dobras[i].linha, c.dobras[i].linha) << "falta " << c.falta << ", folga " << c.folga;
            EXPECT_EQ(dobras[i].maximo, c.dobras[i].maximo) << "falta " << c.falta << ", folga " << c.folga;
        }
    }
}

}  // namespace
