/*
 * Draws come from one generator, built on first use: next() asks the installed source when there
 * is one, else the Mersenne Twister engine, and below() reduces that number. seed() restarts the
 * engine and leaves an installed source in place.
 */
#include "Classes/rules/GameRandom.h"

#include <random>
#include <utility>

namespace {

struct Generator {
    std::mt19937 engine{5489u};
    GameRandom::Source source;
};

Generator& generator() {
    static Generator instance;
    return instance;
}

}  // namespace

std::uint32_t GameRandom::next() {
    Generator& g = generator();
    return g.source ? g.source() : static_cast<std::uint32_t>(g.engine());
}

std::uint32_t GameRandom::below(std::uint32_t bound) { return bound == 0 ? 0 : next() % bound; }

void GameRandom::seed(std::uint32_t value) { generator().engine.seed(value); }

void GameRandom::setSource(Source source) { generator().source = std::move(source); }
