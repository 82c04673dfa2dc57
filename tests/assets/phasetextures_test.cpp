// The published phase records: a record replaced while a reader holds it
// lives until that reader is done, and only readers that could have seen it
// keep it. Run under ThreadSanitizer and AddressSanitizer as well.
#include <gtest/gtest.h>

#include <thread>

#include "assets/phasetextures.h"

namespace {

std::shared_ptr<TextureData> record(int frames)
{
    auto data = std::make_shared<TextureData>();
    data->pos.resize(std::size_t(frames));
    return data;
}

// Replaces phase 0 and reclaims on another thread, as a builder and the
// collector do.
void replaceElsewhere(PhaseTextures& phases, TextureDataPtr next)
{
    std::thread([&phases, &next] {
        phases.store(0, std::move(next));
        PhaseTextures::reclaimRetired();
    }).join();
}

// Publishes a record of `frames` frame positions; the view tells when it is freed.
std::weak_ptr<TextureData> publish(PhaseTextures& phases, std::size_t phase, int frames)
{
    auto data = record(frames);
    std::weak_ptr<TextureData> view = data;
    phases.store(phase, std::move(data));
    return view;
}

TEST(PhaseTextures, AReplacedRecordLivesUntilItsReaderIsDone)
{
    PhaseTextures::reclaimRetired();
    PhaseTextures phases;
    phases.resize(1);
    const std::weak_ptr<TextureData> first = publish(phases, 0, 3);
    bool keptWhileRead = false;
    size_t framesSeen = 0;
    phases.read(0, [&](const TextureData* data) {
        replaceElsewhere(phases, record(5));
        // A nested read neither ends the outer one nor sees the old record.
        EXPECT_TRUE(phases.read(0, [&](const TextureData* inner) { return inner && inner->pos.size() == 5; }));
        PhaseTextures::reclaimRetired();
        keptWhileRead = !first.expired();
        framesSeen = data->pos.size(); // still readable
        return true;
    });
    EXPECT_TRUE(keptWhileRead);
    EXPECT_EQ(framesSeen, 3u);
    EXPECT_EQ(PhaseTextures::retiredCount(), 1u);
    PhaseTextures::reclaimRetired();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(PhaseTextures::retiredCount(), 0u);
    phases.read(0, [](const TextureData* data) {
        EXPECT_EQ(data->pos.size(), 5u);
        return true;
    });
}

TEST(PhaseTextures, AReaderThatStartedAfterTheReplacementHoldsNothingBack)
{
    PhaseTextures::reclaimRetired();
    PhaseTextures phases;
    phases.resize(2);
    const std::weak_ptr<TextureData> first = publish(phases, 1, 1);
    phases.store(1, record(2)); // retired before the read below begins
    bool freedDuringRead = false;
    phases.read(1, [&](const TextureData* data) {
        std::thread([] { PhaseTextures::reclaimRetired(); }).join();
        freedDuringRead = first.expired();
        return data->pos.size() == 2;
    });
    EXPECT_TRUE(freedDuringRead);
    EXPECT_EQ(PhaseTextures::retiredCount(), 0u);
    // Phase 0 was never published.
    EXPECT_FALSE(phases.load(0));
    EXPECT_FALSE(phases.read(0, [](const TextureData* data) { return data != nullptr; }));
}

// The draw path peeks under a section of its own; a nested section (a draw
// from inside another read) must not end it when the nested one closes.
TEST(PhaseTextures, APeekedRecordLivesUntilItsOuterSectionEnds)
{
    PhaseTextures::reclaimRetired();
    PhaseTextures phases;
    phases.resize(1);
    const std::weak_ptr<TextureData> first = publish(phases, 0, 4);
    {
        const phasereaders::Section outer;
        const TextureData* data = phases.peek(0, outer);
        ASSERT_NE(data, nullptr);
        {
            const phasereaders::Section nested;
            EXPECT_EQ(phases.peek(0, nested), data);
        }
        replaceElsewhere(phases, record(6));
        EXPECT_FALSE(first.expired()) << "freed under an open section";
        EXPECT_EQ(data->pos.size(), 4u);
        // A section opened now sees the new record only.
        const phasereaders::Section late;
        EXPECT_EQ(phases.peek(0, late)->pos.size(), 6u);
    }
    EXPECT_EQ(PhaseTextures::retiredCount(), 1u);
    std::thread([] { PhaseTextures::reclaimRetired(); }).join();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(PhaseTextures::retiredCount(), 0u);
}

// A section opened with enter() and closed with leave(), as the common draw
// does across two functions; one never closed (an exception between them)
// only holds records back until the thread's next section.
TEST(PhaseTextures, AnEnteredSectionProtectsUntilLeftOrOverwritten)
{
    PhaseTextures::reclaimRetired();
    PhaseTextures phases;
    phases.resize(1);
    std::thread([&phases] {
        EXPECT_EQ(phasereaders::idleReader(), nullptr); // not registered yet
        {
            const phasereaders::Section registering;
            EXPECT_EQ(phasereaders::idleReader(), nullptr); // inside a Section
        }
        phasereaders::Reader* reader = phasereaders::idleReader();
        ASSERT_NE(reader, nullptr);

        std::weak_ptr<TextureData> first = publish(phases, 0, 4);
        phasereaders::enter(*reader);
        const TextureData* data = phases.peek(0, *reader);
        replaceElsewhere(phases, record(5));
        EXPECT_FALSE(first.expired()) << "freed under an entered section";
        EXPECT_EQ(data->pos.size(), 4u);
        phasereaders::leave();
        std::thread([] { PhaseTextures::reclaimRetired(); }).join();
        EXPECT_TRUE(first.expired());

        first = publish(phases, 0, 6);
        phasereaders::enter(*reader); // never left
        EXPECT_EQ(phases.peek(0, *reader)->pos.size(), 6u);
        replaceElsewhere(phases, record(7));
        EXPECT_FALSE(first.expired());
        EXPECT_EQ(phasereaders::idleReader(), reader);
        {
            const phasereaders::Section next;
            EXPECT_EQ(phases.peek(0, next)->pos.size(), 7u);
        }
        std::thread([] { PhaseTextures::reclaimRetired(); }).join();
        EXPECT_TRUE(first.expired());
    }).join();
    PhaseTextures::reclaimRetired();
    EXPECT_EQ(PhaseTextures::retiredCount(), 0u);
}

} // namespace
