// Reply-driven sequences against a scripted unit: read-all, pending actions, presets,
// whole-unit transfers, the preset-file player, and replies that are too short.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "tests/session/SessionFixture.h"

namespace merida::test {
namespace {

// What the next acknowledgement moves on (none: nothing).
using Awaited = std::optional<SessionSequence>;

class Sequences : public SessionTest {
protected:
    std::function<void(std::uint8_t, const Bytes&)> Replier() {
        return [this](std::uint8_t c, const Bytes& payload) { Reply(c, payload); };
    }
};

// The codes posted, written as LinkRecord::Codes writes them.
std::string CodeList(std::initializer_list<std::uint8_t> codes) {
    LinkRecord record;
    for (const std::uint8_t c : codes) record.posts.push_back({Command(0, c), true, {}});
    return record.Codes();
}

Bytes Page(int page, std::uint8_t fill) {
    Bytes bytes(51, fill);
    bytes[0] = static_cast<std::uint8_t>(page);
    return bytes;
}

TEST_F(Sequences, ReadAllRequestsInOrderAndEndsWithRefreshAndPolling) {
    ConnectNetwork();
    auto link = LastLink();
    const std::size_t start = link->posts.size();
    Bytes flags(20, 0);
    flags[2] = 0xFF;
    Reply(code::PresetFlags, flags);
    EXPECT_EQ(link->Codes(start), CodeList({code::CurrentPreset}));
    EXPECT_TRUE(model.IsPresetInUse(2));
    EXPECT_FALSE(model.IsPresetInUse(0));
    EXPECT_EQ(view.presetNames[1], "Default Preset");
    EXPECT_EQ(view.progressStatus, "SID_UPLOAD_PARAMETER");
    EXPECT_EQ(view.progressMaximum, 29);

    Reply(code::CurrentPreset, {3});
    EXPECT_EQ(session->CurrentPreset(), 3);
    EXPECT_EQ(link->Last().cmd.code, code::ReadPresetName);
    EXPECT_EQ(link->Last().cmd.data, Bytes{0});
    for (int n = 0; n < 20; ++n) {
        Bytes reply(15, 0);
        reply[0] = static_cast<std::uint8_t>(n);
        const std::string name = n == 2 ? "Other" : n == 3 ? "Stage" : "";
        std::copy(name.begin(), name.end(), reply.begin() + 1);
        Reply(code::ReadPresetName, reply);
        const auto& sent = link->Last();
        if (n < 19) {
            EXPECT_EQ(sent.cmd.code, code::ReadPresetName);
            EXPECT_EQ(sent.cmd.data, Bytes{static_cast<std::uint8_t>(n + 1)});
        } else {
            EXPECT_EQ(sent.cmd.code, code::ReadLivePage);
            EXPECT_EQ(sent.cmd.data, Bytes{0});
        }
        EXPECT_TRUE(sent.keep);
    }
    EXPECT_EQ(view.presetNames[4], "Stage         ") << "0x00 shown as spaces";
    EXPECT_EQ(view.presetNames[5], std::string(14, ' '));
    EXPECT_EQ(model.GetPresetName()[0], 'S') << "the name whose index is the current preset number goes into the live image";

    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ShowProgress modal"));
    // Live image pages come back under the code that selects a preset.
    for (int p = 0; p < 29; ++p) {
        Reply(code::SelectPreset, Page(p, static_cast<std::uint8_t>(p + 1)));
        if (p < 28) {
            EXPECT_EQ(link->Last().cmd.code, code::ReadLivePage);
            EXPECT_EQ(link->Last().cmd.data, Bytes{static_cast<std::uint8_t>(p + 1)});
            EXPECT_EQ(view.progressPosition, p);
        }
    }
    EXPECT_EQ(link->Last().cmd.code, code::Poll);
    EXPECT_FALSE(link->Last().keep);
    EXPECT_EQ(link->posts.size() - start, 1u + 20u + 29u + 1u);  // current preset, names, pages, poll
    // Image bytes 2-1447 come from the pages; page p holds bytes 50p..50p+49.
    EXPECT_EQ(model.image()[2], 1);
    EXPECT_EQ(model.image()[50], 2);
    EXPECT_EQ(model.image()[1447], 29);
    EXPECT_EQ(model.image()[0], 0) << "the marker byte stays";
    EXPECT_TRUE(view.Saw("Refresh"));
    EXPECT_TRUE(view.Saw("CloseProgress"));
    EXPECT_TRUE(view.Saw("Preset U03 " + std::string(14, '\x01')));
    EXPECT_EQ(view.finished.back(), SessionSequence::ReadAll);

    // Level polling: a level read with keep = false every 300 ms.
    const auto before = link->posts.size();
    clock.Advance(299);
    EXPECT_EQ(link->posts.size(), before);
    clock.Advance(1);
    ASSERT_EQ(link->posts.size(), before + 1);
    EXPECT_EQ(link->Last().cmd.code, code::ReadLevels);
    EXPECT_FALSE(link->Last().keep);
    Reply(code::ReadLevels, Bytes(38, 0));  // the next request waits for this reply
    clock.Advance(300);
    EXPECT_EQ(link->posts.size(), before + 2);
}

// A sequence that ends inside the 100 ms before its progress dialog would appear leaves
// no dialog behind.
TEST_F(Sequences, FastReadAllNeverShowsTheProgressDialog) {
    ConnectNetwork();
    AnswerReadAll();
    clock.Advance(1000);
    EXPECT_FALSE(view.Saw("ShowProgress modal"));
}

// Each pending action and what one acknowledgement does with it. A step may first start an
// action and check its request; then one acknowledgement, what it sends, the time-out it sets
// (0: none) and what follows.
TEST_F(Sequences, AcknowledgementCompletesThePendingAction) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const std::string stage = "Stage         ";
    struct Step {
        const char* what;
        std::function<bool()> start{};  // none: the acknowledgement answers what is already pending
        // The request `start` sends, the time-out and what is pending then.
        std::uint8_t request = 0;
        std::optional<Bytes> requestData{};
        int requestTimeOut = 0;
        std::optional<Awaited> pendingOnRequest{};
        // What the acknowledgement sends, the time-out and what follows then.
        std::string sends{};
        int timeOut = 0;
        std::optional<Bytes> sentData{};
        std::optional<bool> sentKeep{};
        std::optional<Awaited> pending{};
        std::optional<int> progress{};
        std::function<void()> then{};  // the step's own outcome
    };
    const Step steps[] = {
        {.what = "idle and no player: nothing"},
        // The pages are quick steps: the link's online time-out.
        {.what = "recall",
         .start = [&] { session->RecallPreset(4); return true; },
         .request = code::RecallPreset,
         .requestData = Bytes{4},
         .requestTimeOut = 50000,
         .pendingOnRequest = SessionSequence::ReadAll,
         .sends = CodeList({code::ReadLivePage}),
         .timeOut = 1000,
         .sentData = Bytes{0},
         .pending = Awaited{}},
        {.what = "store, the name",
         .start = [&] { session->StorePreset(4, "Stage"); return true; },
         .request = code::PresetName,
         .requestData = Bytes(stage.begin(), stage.end()),
         .requestTimeOut = 10000,
         .pendingOnRequest = SessionSequence::PresetStore,
         .sends = CodeList({code::StorePreset}),
         .timeOut = 10000,
         .sentData = Bytes{5},
         .pending = SessionSequence::PresetStore,
         .progress = 1},
        {.what = "store, the preset",
         .sends = CodeList({code::Poll}),
         .sentKeep = false,
         .progress = 2,
         .then =
             [&] {
                 EXPECT_EQ(view.finished.back(), SessionSequence::PresetStore);
                 EXPECT_TRUE(session->IsLevelPolling());
                 EXPECT_TRUE(model.IsPresetInUse(4));
                 EXPECT_EQ(view.presetNames[5], stage);
                 EXPECT_TRUE(view.Saw("Preset U05 " + stage));
             }},
        {.what = "factory reset",
         .start = [&] { return session->ResetToFactory(); },
         .request = code::FactoryDefault,
         .requestTimeOut = 10000,
         .sends = CodeList({code::PresetFlags}),
         .timeOut = 1000,
         .sentKeep = true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.start) {
            ASSERT_TRUE(step.start());
            EXPECT_EQ(link->Last().cmd.code, step.request);
            if (step.requestData) {
                EXPECT_EQ(link->Last().cmd.data, *step.requestData);
            }
            EXPECT_EQ(link->timeOut, step.requestTimeOut);
            if (step.pendingOnRequest) {
                EXPECT_EQ(session->AcknowledgementAwaited(), *step.pendingOnRequest);
            }
        }
        const auto before = link->posts.size();
        link->timeOut = 0;
        Reply(code::Ack);
        EXPECT_EQ(link->Codes(before), step.sends);
        EXPECT_EQ(link->timeOut, step.timeOut);
        if (step.sentData) {
            EXPECT_EQ(link->Last().cmd.data, *step.sentData);
        }
        if (step.sentKeep) {
            EXPECT_EQ(link->Last().keep, *step.sentKeep);
        }
        if (step.pending) {
            EXPECT_EQ(session->AcknowledgementAwaited(), *step.pending);
        }
        if (step.progress) {
            EXPECT_EQ(view.progressPosition, *step.progress);
        }
        if (step.then) step.then();
    }
}

TEST_F(Sequences, RecallOfTheFactoryPresetReadsTheLiveImage) {
    ConnectNetwork();
    AnswerReadAll(Bytes(20, 0), 5);
    auto link = LastLink();
    session->RecallPreset(0);
    EXPECT_EQ(link->Last().cmd.data, Bytes{0});
    EXPECT_EQ(view.progressStatus, "SID_LOAD_PRESET");
    Reply(code::Ack);
    for (int p = 0; p < 29; ++p) Reply(code::SelectPreset, Page(p, 0));
    EXPECT_TRUE(view.Saw("Preset F00 " + std::string(14, ' ')));
    EXPECT_EQ(session->CurrentPreset(), 0);
}

TEST_F(Sequences, PresetOperationsNeedAUnit) {
    EXPECT_FALSE(session->ResetToFactory());
    EXPECT_TRUE(view.Saw("Info SID_INFO_CON_FIRST"));
    EXPECT_FALSE(session->StartUpload());
    EXPECT_EQ(view.Count("Info SID_INFO_CON_FIRST"), 2);
    session->StorePreset(0, "x");
    EXPECT_EQ(view.presetNames[1], "x             ") << "the lists still show the name";
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
}

TEST_F(Sequences, CopyOrPollAfterLinkChangeRereadsTheUnit) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const auto before = link->posts.size();
    session->CopyChannel(4, 5, true);
    EXPECT_EQ(link->Codes(before), CodeList({code::CopyChannel}));
    EXPECT_EQ(link->Last().cmd.data, (Bytes{4, 5}));
    EXPECT_EQ(session->AcknowledgementAwaited(), SessionSequence::ReadAll);
    Reply(code::Ack);
    EXPECT_EQ(link->Codes(before), CodeList({code::CopyChannel, code::PresetFlags}));
    EXPECT_EQ(link->timeOut, 1000);
}

// Applying a link change online: a channel copy for each new follower, each changed link
// word, then a poll whose acknowledgement reads the whole unit; the meters stop until then.
TEST_F(Sequences, LinkChangeOnlineSendsCopiesWordsThenPoll) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    clock.Advance(300);
    ASSERT_TRUE(session->IsLevelPolling());
    const auto before = link->posts.size();
    std::array<std::uint16_t, 12> rows{};
    for (int ch = 0; ch < 12; ++ch) rows[static_cast<std::size_t>(ch)] = model.GetLinkWord(ch);
    rows[0] = 0x7;  // B and C follow A
    rows[1] = 0;
    rows[2] = 0;
    EXPECT_TRUE(session->ApplyLinkSelection(rows));
    EXPECT_EQ(link->Codes(before), CodeList({code::CopyChannel, code::CopyChannel, code::LinkWord, code::LinkWord,
                                             code::LinkWord, code::Poll}));
    EXPECT_EQ(link->posts[before].cmd.data, (Bytes{0, 1}));
    EXPECT_EQ(link->posts[before + 1].cmd.data, (Bytes{0, 2}));
    EXPECT_EQ(link->posts[before + 2].cmd.data, (Bytes{0, 7}));
    EXPECT_TRUE(link->Last().keep);
    EXPECT_FALSE(session->IsLevelPolling());
    EXPECT_EQ(session->AcknowledgementAwaited(), SessionSequence::ReadAll);
    // Unchanged rows change nothing.
    const auto after = link->posts.size();
    for (int ch = 0; ch < 12; ++ch) rows[static_cast<std::size_t>(ch)] = model.GetLinkWord(ch);
    EXPECT_FALSE(session->ApplyLinkSelection(rows));
    EXPECT_EQ(link->posts.size(), after);
}

TEST_F(Sequences, OfflineLinkAndCopyChangeTheModel) {
    model.SetGain(0, 333);
    std::array<std::uint16_t, 12> rows{};
    for (int ch = 0; ch < 12; ++ch) rows[static_cast<std::size_t>(ch)] = model.GetLinkWord(ch);
    rows[0] = 0x7;
    rows[1] = 0;
    rows[2] = 0;
    EXPECT_TRUE(session->ApplyLinkSelection(rows));
    EXPECT_EQ(model.GetLinkWord(0), 0x7);
    EXPECT_EQ(model.GetLinkWord(1), 0);
    EXPECT_EQ(model.GetGain(1), 333);
    EXPECT_EQ(model.GetGain(2), 333);
    EXPECT_EQ(model.GetNameText(1), "InB");
    EXPECT_TRUE(view.Saw("Refresh"));

    // Out1 onto Out2 while Out3 follows Out2: both take Out1's settings.
    model.SetLinkWord(5, 0x6);
    model.SetLinkWord(6, 0);
    model.SetGain(4, 100);
    session->CopyChannel(4, 5, true);
    EXPECT_EQ(model.GetGain(5), 100);
    EXPECT_EQ(model.GetGain(6), 100);
    EXPECT_EQ(model.GetRouting(5), 0x2) << "routing is not copied";
    view.Clear();
    session->CopyChannel(4, 4, true);
    session->CopyChannel(0, 4, true);
    EXPECT_TRUE(view.calls.empty());
}

// C led D and now follows A (the rows make D its own leader): C takes A's settings, D
// keeps the ones it had.
TEST_F(Sequences, OfflineLinkChangeCopiesOntoTheNewFollowerOnly) {
    model.SetLinkWord(2, 0xC);  // C leads D
    model.SetLinkWord(3, 0);
    model.SetGain(2, 200);      // C and D
    model.SetGain(0, 333);      // A
    ASSERT_EQ(model.GetGain(3), 200);
    std::array<std::uint16_t, 12> rows{};
    for (int ch = 0; ch < 12; ++ch) rows[static_cast<std::size_t>(ch)] = model.GetLinkWord(ch);
    rows[0] = 0x5;  // A leads C
    rows[2] = 0;
    rows[3] = 0x8;  // D on its own
    EXPECT_TRUE(session->ApplyLinkSelection(rows));
    EXPECT_EQ(model.GetGain(2), 333);
    EXPECT_EQ(model.GetGain(3), 200);
    EXPECT_EQ(model.GetLinkWord(0), 0x5);
    EXPECT_EQ(model.GetLinkWord(2), 0);
    EXPECT_EQ(model.GetLinkWord(3), 0x8);
}

// The same online: C leaves its old group (its word goes out first) before the unit copies
// A onto it, so the unit's copy reaches C alone and D keeps its settings.
TEST_F(Sequences, OnlineLinkChangeLetsFollowersGoBeforeCopying) {
    ConnectNetwork();
    auto link = LastLink();
    clock.Advance(300);
    {
        SuppressSending quiet(model);
        model.SetLinkWord(2, 0xC);  // C leads D
        model.SetLinkWord(3, 0);
    }
    const auto before = link->posts.size();
    std::array<std::uint16_t, 12> rows{};
    for (int ch = 0; ch < 12; ++ch) rows[static_cast<std::size_t>(ch)] = model.GetLinkWord(ch);
    rows[0] = 0x5;  // A leads C
    rows[2] = 0;
    rows[3] = 0x8;  // D on its own
    EXPECT_TRUE(session->ApplyLinkSelection(rows));
    EXPECT_EQ(link->Codes(before), CodeList({code::LinkWord, code::CopyChannel, code::LinkWord, code::LinkWord, code::Poll}));
    EXPECT_EQ(link->posts[before].cmd.data, (Bytes{2, 0}));
    EXPECT_EQ(link->posts[before + 1].cmd.data, (Bytes{0, 2}));
}

// A unit's preset memories as the backup reads them: a selection for the whole unit, a
// page request answered from the selected memory, a name request by index. `OnSelect`
// runs after each selection the backup makes, as another client's request would.
struct Memories {
    std::map<int, PageBuffer> memory;
    int selected = 1;
    std::function<void(Memories&)> onSelect;
    int selects = 0;
    std::vector<int> pageOrder;  // pages asked for, in order

    static PageBuffer Filled(std::uint8_t fill, const std::string& name) {
        PageBuffer pages{};
        pages.fill(fill);
        pages[0] = 0xFF;
        std::fill_n(pages.begin() + 2, 14, ' ');
        std::copy(name.begin(), name.end(), pages.begin() + 2);
        return pages;
    }
};

// Answers every request the backup posts until it posts none (it waits, or it is done),
// or `limit` of them.
void AnswerBackup(const std::function<void(std::uint8_t, const Bytes&)>& reply, LinkRecord& link, Memories& unit,
                  int limit = 1 << 20) {
    for (std::size_t handled = link.posts.size() - 1; handled < link.posts.size() && limit-- > 0; ++handled) {
        const Command request = link.posts[handled].cmd;
        const std::uint8_t first = request.data.empty() ? 0 : request.data[0];
        if (request.code == code::ReadPresetName) {
            Bytes answer(15, 0);
            answer[0] = first;
            const auto& m = unit.memory[first + 1];
            std::copy_n(m.begin() + 2, 14, answer.begin() + 1);
            reply(code::ReadPresetName, answer);
        } else if (request.code == code::SelectPreset) {
            unit.selected = first;
            ++unit.selects;
            if (unit.onSelect) unit.onSelect(unit);
            reply(code::Ack, {});
        } else if (request.code == code::ReadPresetPage) {
            unit.pageOrder.push_back(first);
            Bytes answer(51);
            answer[0] = first;
            const auto& m = unit.memory[unit.selected];
            std::copy_n(m.begin() + first * 50, 50, answer.begin() + 1);
            reply(code::ReadPresetPage, answer);
        }
    }
}

bool RecordHolds(const UnitFileData& data, int number, const PageBuffer& pages) {
    const auto& record = data.records[static_cast<std::size_t>(number - 1)];
    return record[0] == number && std::equal(record.begin() + 1, record.begin() + 1446, pages.begin());
}

TEST_F(Sequences, UploadReadsOnlyPresetsInUse) {
    ConnectNetwork();
    Bytes flags(20, 0);
    flags[2] = 0xFF;   // preset 3
    flags[16] = 0xFF;  // preset 17
    AnswerReadAll(flags);
    auto link = LastLink();
    clock.Advance(300);
    const auto before = link->posts.size();
    ASSERT_TRUE(session->StartUpload());
    EXPECT_FALSE(session->IsLevelPolling());
    EXPECT_EQ(link->Codes(before), CodeList({code::ReadEeprom}));
    EXPECT_EQ(link->Last().cmd.data, (Bytes{0, 0, 18}));
    EXPECT_EQ(view.progressMaximum, 2);

    Memories unit;
    unit.memory[3] = Memories::Filled(3, "Three");
    unit.memory[17] = Memories::Filled(17, "Seventeen");
    Bytes settings(18);
    for (std::size_t i = 0; i < 18; ++i) settings[i] = static_cast<std::uint8_t>(0xA0 + i);
    Reply(code::ReadEeprom, settings);
    AnswerBackup(Replier(), *link, unit);
    // Each preset read twice, each read ending with page 0 (its name).
    EXPECT_EQ(unit.selects, 4);
    ASSERT_EQ(unit.pageOrder.size(), 4u * 29);
    for (std::size_t read = 0; read < 4; ++read) {
        EXPECT_EQ(unit.pageOrder[read * 29 + 28], 0) << read;
        std::vector<int> pages(unit.pageOrder.begin() + static_cast<std::ptrdiff_t>(read * 29),
                               unit.pageOrder.begin() + static_cast<std::ptrdiff_t>(read * 29 + 29));
        std::sort(pages.begin(), pages.end());
        for (int p = 0; p < 29; ++p) EXPECT_EQ(pages[static_cast<std::size_t>(p)], p);
    }
    // The second read goes the other way.
    EXPECT_EQ(unit.pageOrder[0], 1);
    EXPECT_EQ(unit.pageOrder[29], 28);
    for (std::size_t i = before; i < link->posts.size(); ++i) {
        const auto& post = link->posts[i];
        if (post.cmd.code == code::SelectPreset) {
            EXPECT_TRUE(post.cmd.data == Bytes{3} || post.cmd.data == Bytes{17});
        }
        if (post.cmd.code == code::ReadPresetName) {
            EXPECT_TRUE(post.cmd.data == Bytes{2} || post.cmd.data == Bytes{16});
        }
    }
    EXPECT_EQ(view.progressPosition, 1);
    EXPECT_EQ(link->Last().cmd.code, code::Poll);
    EXPECT_FALSE(link->Last().keep);
    EXPECT_TRUE(view.savedUnitFile.empty());
    clock.Advance(300);
    ASSERT_EQ(view.savedUnitFile.size(), kUnitFileSize);
    EXPECT_EQ(view.finished.back(), SessionSequence::Upload);
    UnitFileData data;
    ASSERT_EQ(ReadUnitFile(view.savedUnitFile, data), UnitFileError::None);
    EXPECT_EQ(Bytes(data.settings.begin(), data.settings.end()), settings);
    EXPECT_EQ(data.StoredCount(), 2u);
    EXPECT_TRUE(RecordHolds(data, 3, unit.memory[3]));
    EXPECT_TRUE(RecordHolds(data, 17, unit.memory[17]));
    EXPECT_EQ(data.records[0][0], 0x64);
    EXPECT_TRUE(session->IsLevelPolling());
}

// Another client on the unit's other port moves the selection to its own preset just
// after the backup selected: in step, it does so at every selection, so every page of a
// read comes from its preset and two reads agree. The closing name gives it away; where
// the names are alike, the second read (after a pause) differs. The backup waits, reads
// again, and keeps only reads of the right preset.
class UploadBesideAnotherClient : public Sequences {
protected:
    // The other client follows `disturbed` of the backup's selections of preset 2 with
    // its own of preset 5, which differs from it in one page and is named `otherName`.
    void Run(const std::string& otherName, int disturbed) {
        ConnectNetwork();
        Bytes flags(20, 0);
        flags[1] = 0xFF;  // preset 2
        flags[4] = 0xFF;  // preset 5
        AnswerReadAll(flags);
        auto link = LastLink();
        ASSERT_TRUE(session->StartUpload());
        Memories unit;
        unit.memory[2] = Memories::Filled(2, "Same");
        unit.memory[5] = unit.memory[2];
        std::fill_n(unit.memory[5].begin() + 2, 14, ' ');
        std::copy(otherName.begin(), otherName.end(), unit.memory[5].begin() + 2);
        unit.memory[5][12 * 50 + 7] = 0x55;  // page 12 alone differs
        int moved = 0;
        unit.onSelect = [&](Memories& m) {
            // In step: its selection lands after the backup's, for the whole read.
            if (m.selected == 2 && moved < disturbed) {
                ++moved;
                m.selected = 5;
            }
        };
        Reply(code::ReadEeprom, Bytes(18, 0));
        for (int round = 0; round < 20 && view.savedUnitFile.empty(); ++round) {
            AnswerBackup(Replier(), *link, unit);
            clock.Advance(5000);  // the wait before the next try, then the file
        }
        EXPECT_EQ(moved, disturbed);
        ASSERT_EQ(view.savedUnitFile.size(), kUnitFileSize);
        UnitFileData data;
        ASSERT_EQ(ReadUnitFile(view.savedUnitFile, data), UnitFileError::None);
        EXPECT_TRUE(RecordHolds(data, 2, unit.memory[2]));
        EXPECT_TRUE(RecordHolds(data, 5, unit.memory[5]));
    }
};

// Another client on the unit's other port moves the selection to its own preset just
// after the backup selected: in step, every page of a read comes from its preset and two
// reads agree. The closing name gives it away; where the names are alike, the second
// read (after a pause the other client cannot foresee) differs. The backup waits, reads
// again, and keeps only reads of the right preset.
TEST_F(UploadBesideAnotherClient, ANameOfItsOwnGivesEveryDisturbedReadAway) { Run("Other", 4); }
TEST_F(UploadBesideAnotherClient, AnAlikeNameLeavesItToTheSecondRead) { Run("Same", 1); }

// A reply slower than the time-out gets its request resent and answered twice; the second
// answer, or any late one, is not taken for the answer to the request after it.
TEST_F(Sequences, UploadTakesEachPageOnceFromItsOwnRequest) {
    ConnectNetwork();
    Bytes flags(20, 0);
    flags[2] = 0xFF;  // preset 3
    AnswerReadAll(flags);
    auto link = LastLink();
    ASSERT_TRUE(session->StartUpload());
    Memories unit;
    unit.memory[3] = Memories::Filled(3, "Three");
    int pages = 0;
    unit.onSelect = [&](Memories&) {};
    Reply(code::ReadEeprom, Bytes(18, 0x5A));
    // Answer by hand up to the eighth page of the first read, then stray answers.
    while (link->Last().cmd.code != code::ReadPresetPage && ++pages < 20) AnswerBackup(Replier(), *link, unit, 1);
    for (int n = 0; n < 8; ++n) {
        const int page = link->Last().cmd.data[0];
        Bytes reply(51, 3);
        reply[0] = static_cast<std::uint8_t>(page);
        Reply(code::ReadPresetPage, reply);
    }
    const auto posts = link->posts.size();
    Reply(code::ReadPresetPage, Page(5, 0xEE));  // late answer to page 5, while page 9 is asked for
    Reply(code::ReadPresetPage, Page(8, 0xEE));  // repeated answer to page 8
    EXPECT_EQ(link->posts.size(), posts);
    AnswerBackup(Replier(), *link, unit);
    Reply(code::ReadPresetPage, Page(0, 3));  // after the end
    clock.Advance(1000);
    EXPECT_EQ(view.Count("SaveUnitFile"), 1);
    UnitFileData data;
    ASSERT_EQ(ReadUnitFile(view.savedUnitFile, data), UnitFileError::None);
    EXPECT_TRUE(RecordHolds(data, 3, unit.memory[3]));
}

TEST_F(Sequences, UploadWithoutStoredPresetsRefuses) {
    ConnectNetwork();
    AnswerReadAll();
    EXPECT_FALSE(session->StartUpload());
    EXPECT_TRUE(view.Saw("Info SID_INFO_NO_SAVE_EXIST"));
}

Bytes UnitFileWith(std::initializer_list<int> stored) {
    SettingsBlock settings{};
    for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, 20> inUse{};
    std::array<PresetSlot, 20> slots{};
    for (int number : stored) {
        const auto k = static_cast<std::size_t>(number - 1);
        inUse[k] = 1;
        slots[k].fill(static_cast<std::uint8_t>(number));
        slots[k][0] = static_cast<std::uint8_t>(number);
        slots[k][1] = 0xFF;
    }
    return MakeUnitFile(settings, inUse, slots);
}

TEST_F(Sequences, DownloadWritesStoredRecordsThenRestartsTheUnit) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const auto before = link->posts.size();
    ASSERT_TRUE(session->StartDownload(UnitFileWith({2, 20})));
    EXPECT_EQ(link->Codes(before), CodeList({code::FactoryDefault}));
    EXPECT_EQ(link->timeOut, 10000);
    EXPECT_TRUE(view.Saw("MainWindow off"));
    EXPECT_TRUE(view.Saw("ShowProgress"));
    EXPECT_EQ(view.progressMaximum, 2);
    Reply(code::Ack);
    EXPECT_EQ(link->Last().cmd.code, code::WriteEeprom);
    Bytes eeprom{1, 0, 17};
    for (std::uint8_t i = 1; i < 18; ++i) eeprom.push_back(i);
    EXPECT_EQ(link->Last().cmd.data, eeprom);
    Reply(code::Ack);
    for (int preset : {2, 20}) {
        for (int p = 0; p < 29; ++p) {
            const auto& sent = link->Last();
            ASSERT_EQ(sent.cmd.code, code::Download);
            ASSERT_EQ(sent.cmd.data.size(), 52u);
            EXPECT_EQ(sent.cmd.data[0], p);
            EXPECT_EQ(sent.cmd.data[1], preset - 1);
            if (p == 0) {
                EXPECT_EQ(sent.cmd.data[2], 0xFF);
            }
            if (p == 28) {
                // Image bytes 1445-1449 are not in the file: zeros, never the separator.
                for (std::size_t i = 47; i < 52; ++i) EXPECT_EQ(sent.cmd.data[i], 0) << i;
            }
            Reply(code::Download, {static_cast<std::uint8_t>(p)});
        }
        EXPECT_EQ(view.progressPosition, preset == 2 ? 1 : 2) << "the bar counts the records written";
    }
    EXPECT_EQ(link->Last().cmd.code, code::McuReset);
    EXPECT_TRUE(view.Saw("MainWindow on"));
    EXPECT_EQ(view.finished.back(), SessionSequence::Download);
    clock.Advance(300);
    EXPECT_TRUE(link->closed);
    EXPECT_TRUE(view.Saw("Offline"));
}

TEST_F(Sequences, DownloadMovesOnOnceForARepeatedPageEcho) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    ASSERT_TRUE(session->StartDownload(UnitFileWith({2, 20})));
    Reply(code::Ack);
    Reply(code::Ack);
    std::vector<int> written;  // preset index of every page write, in order
    for (int preset : {2, 20}) {
        for (int p = 0; p < 29; ++p) {
            ASSERT_EQ(link->Last().cmd.code, code::Download);
            ASSERT_EQ(link->Last().cmd.data[0], p);
            written.push_back(link->Last().cmd.data[1]);
            Reply(code::Download, {static_cast<std::uint8_t>(p)});
            if (preset == 2 && p == 28) Reply(code::Download, {28});  // echoed twice
            if (preset == 20 && p == 3) Reply(code::Download, {2});   // a late echo
        }
    }
    EXPECT_EQ(link->Last().cmd.code, code::McuReset);
    ASSERT_EQ(written.size(), 58u);
    EXPECT_TRUE(std::all_of(written.begin(), written.begin() + 29, [](int i) { return i == 1; }));
    EXPECT_TRUE(std::all_of(written.begin() + 29, written.end(), [](int i) { return i == 19; }));
    EXPECT_EQ(view.finished, std::vector<SessionSequence>({SessionSequence::ReadAll, SessionSequence::Download}));
}

TEST_F(Sequences, DownloadOfAFileWithoutStoredRecordsOnlyResets) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const auto before = link->posts.size();
    ASSERT_TRUE(session->StartDownload(UnitFileWith({})));
    EXPECT_EQ(view.progressMaximum, 0);
    Reply(code::Ack);
    Reply(code::Ack);
    EXPECT_EQ(link->Codes(before), CodeList({code::FactoryDefault, code::WriteEeprom, code::McuReset}));
}

TEST_F(Sequences, DownloadRefusesABadFile) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const auto before = link->posts.size();
    Bytes file = UnitFileWith({1});
    file[0] = 'x';
    EXPECT_FALSE(session->StartDownload(file));
    EXPECT_FALSE(session->StartDownload(ByteView(UnitFileWith({1})).first(28953)));
    EXPECT_EQ(view.Count("Info SID_INFO_ERROR_DOWNLAOD"), 2);
    EXPECT_EQ(link->posts.size(), before);
}

// A page echo with no download running, or a stray acknowledgement after a link loss,
// writes nothing into a unit.
TEST_F(Sequences, LostLinkDropsWhatWasPending) {
    ConnectNetwork();
    AnswerReadAll();
    ASSERT_TRUE(session->StartDownload(UnitFileWith({1})));
    Error(LinkError::LINK_NO_REPLY);
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
    EXPECT_TRUE(view.Saw("CloseProgress"));
    view.Clear();
    ConnectNetwork();
    auto link = LastLink();
    const auto before = link->posts.size();
    Reply(code::Ack);
    Reply(code::Download, {0});
    EXPECT_EQ(link->posts.size(), before);
}

// A store the unit never confirmed is shown nowhere as stored; the view learns that it
// was cut off.
TEST_F(Sequences, AStoreCutOffByTheLinkIsShownNowhere) {
    ConnectNetwork();
    AnswerReadAll();
    view.Clear();
    session->StorePreset(2, "Kill test");
    Reply(code::Ack);  // the name; the store itself is never confirmed
    Error(LinkError::LINK_NO_REPLY);
    EXPECT_FALSE(model.IsPresetInUse(2));
    EXPECT_NE(view.presetNames[3], "Kill test     ");
    for (const std::string& call : view.calls) EXPECT_FALSE(call.starts_with("Preset U03")) << call;
    EXPECT_TRUE(view.Saw("StoreCutOff 3 Kill test     "));
}

// A slow unit: the acknowledgement of the keep-alive poll written before the store's name
// arrives while the store waits. It answers the poll, not the name, and moves nothing on.
TEST_F(Sequences, AnAcknowledgementOfAnotherRequestDoesNotMoveAStoreOn) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    session->StorePreset(2, "Slow");
    link->answered = code::Poll;
    Reply(code::Ack);
    EXPECT_EQ(link->Last().cmd.code, code::PresetName) << "the store command went out too early";
    link->answered = code::PresetName;
    Reply(code::Ack);
    EXPECT_EQ(link->Last().cmd.code, code::StorePreset);
    link->answered = code::PresetName;  // a repeated answer to the name
    Reply(code::Ack);
    EXPECT_FALSE(model.IsPresetInUse(2));
    link->answered = code::StorePreset;
    Reply(code::Ack);
    EXPECT_TRUE(model.IsPresetInUse(2));
}

TEST_F(Sequences, PresetFilePlaysEveryParameterThenTheEndMarker) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    clock.Advance(300);
    Image image = DefaultImage();
    image[2] = 'Q';
    WriteWord(image, layout::Gain(0), 111);
    const auto file = MakePresetFile(image);
    const auto before = link->posts.size();
    ASSERT_TRUE(session->PlayPresetFile(file));
    EXPECT_TRUE(session->IsFilePlayerRunning());
    EXPECT_FALSE(session->IsLevelPolling());
    ASSERT_EQ(link->posts.size() - before, kPresetPlayCount + 1);
    for (std::size_t i = before; i < link->posts.size(); ++i) EXPECT_TRUE(link->posts[i].keep);
    EXPECT_EQ(link->posts[before].cmd.code, code::PresetName);
    EXPECT_EQ(link->Last().cmd.code, code::ReadLevels);
    EXPECT_EQ(model.GetGain(0), 111);
    EXPECT_TRUE(view.Saw("Refresh"));
    EXPECT_EQ(view.progressStatus, "SID_DOWNLOAD_PARAMETER");
    EXPECT_EQ(view.progressMaximum, 380);

    Bytes levels(38, 0);
    for (int i = 0; i < 10; ++i) Reply(code::Ack);
    EXPECT_EQ(view.progressPosition, 10);
    Reply(code::ReadLevels, levels);
    EXPECT_TRUE(session->IsFilePlayerRunning()) << "at 10 the level reply only updates the meters";
    EXPECT_EQ(view.meterUpdates, 1);
    Reply(code::Ack);
    Reply(code::ReadLevels, levels);
    EXPECT_FALSE(session->IsFilePlayerRunning());
    EXPECT_EQ(link->Last().cmd.code, code::Poll);
    EXPECT_FALSE(link->Last().keep);
    EXPECT_EQ(link->timeOut, 5000);
    EXPECT_TRUE(session->IsLevelPolling());
    EXPECT_EQ(view.finished.back(), SessionSequence::FilePlayer);
}

TEST_F(Sequences, PresetFileOfflineChangesTheModelOnly) {
    Image image = DefaultImage();
    WriteWord(image, layout::Gain(5), 200);
    ASSERT_TRUE(session->PlayPresetFile(MakePresetFile(image)));
    EXPECT_EQ(model.GetGain(5), 200);
    EXPECT_FALSE(session->IsFilePlayerRunning());
    EXPECT_FALSE(view.Saw("ShowProgress modal"));
    EXPECT_FALSE(model.IsSendingSuppressed());

    auto wrong = MakePresetFile(DefaultImage());
    Bytes longer(wrong.begin(), wrong.end());
    longer.push_back(0);
    EXPECT_FALSE(session->PlayPresetFile(longer));
    EXPECT_TRUE(view.Saw("Info SID_INFO_ERROR_FILE"));
    EXPECT_EQ(model.GetGain(5), 200);
}

// A malformed answer to the request a sequence waits for: the request goes out again, three
// times; the fourth malformed answer ends the sequence cleanly, and nothing is saved.
class MalformedAnswer;

struct MalformedCase {
    const char* name;
    void (*start)(MalformedAnswer&);  // runs the sequence up to the request in question
    std::uint8_t code;
    Bytes malformed;
    const char* key;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedAnswer : public SessionTest, public ::testing::WithParamInterface<MalformedCase> {
public:
    void Connect() { ConnectNetwork(); }
    void Answer(std::uint8_t code, const Bytes& payload = {}) { Reply(code, payload); }
    void ReadAll(Bytes flags = Bytes(20, 0)) { AnswerReadAll(std::move(flags)); }
    Session& Unit() { return *session; }
    std::uint8_t LastCode() const { return LastLink()->Last().cmd.code; }
};

Bytes NameReply(int index) {
    Bytes reply(15, 0);
    reply[0] = static_cast<std::uint8_t>(index);
    return reply;
}

void ReadAllToFlags(MalformedAnswer& f) { f.Connect(); }

void ReadAllToCurrentPreset(MalformedAnswer& f) {
    f.Connect();
    f.Answer(code::PresetFlags, Bytes(20, 0));
}

void ReadAllToNames(MalformedAnswer& f) {
    ReadAllToCurrentPreset(f);
    f.Answer(code::CurrentPreset, {0});
}

void ReadAllToPages(MalformedAnswer& f) {
    ReadAllToNames(f);
    for (int n = 0; n < 20; ++n) f.Answer(code::ReadPresetName, NameReply(n));
}

void RecallToPages(MalformedAnswer& f) {
    f.Connect();
    f.ReadAll();
    f.Unit().RecallPreset(1);
    f.Answer(code::Ack);
}

void UploadToSettings(MalformedAnswer& f) {
    f.Connect();
    Bytes flags(20, 0);
    flags[0] = 0xFF;
    f.ReadAll(flags);
    ASSERT_TRUE(f.Unit().StartUpload());
}

void UploadToPages(MalformedAnswer& f) {
    UploadToSettings(f);
    f.Answer(code::ReadEeprom, Bytes(18, 0));
    // The preset's name (once or twice), then its selection.
    while (f.LastCode() == code::ReadPresetName) f.Answer(code::ReadPresetName, NameReply(0));
    f.Answer(code::Ack);
}

void DownloadToPages(MalformedAnswer& f) {
    f.Connect();
    f.ReadAll();
    ASSERT_TRUE(f.Unit().StartDownload(UnitFileWith({2})));
    f.Answer(code::Ack);
    f.Answer(code::Ack);
}

TEST_P(MalformedAnswer, IsAskedForAgainThenEndsTheSequence) {
    const MalformedCase& c = GetParam();
    c.start(*this);
    auto link = LastLink();
    ASSERT_TRUE(link);
    const auto request = link->Last();  // the request the sequence waits on
    const auto finished = view.finished;
    const auto posts = link->posts.size();
    for (std::size_t i = 1; i <= 3; ++i) {
        Reply(c.code, c.malformed);
        ASSERT_EQ(link->posts.size(), posts + i);
        EXPECT_EQ(link->Last().frame, request.frame);
        EXPECT_EQ(link->Last().keep, request.keep);
    }
    view.Clear();
    Reply(c.code, c.malformed);
    EXPECT_EQ(link->posts.size(), posts + 3) << "the fourth asks for nothing";
    EXPECT_TRUE(view.Saw("CloseProgress"));
    EXPECT_TRUE(view.Saw("MainWindow on"));
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls.back(), std::string("Info ") + c.key) << "the (modal) box comes last";
    EXPECT_TRUE(session->IsLevelPolling());
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
    EXPECT_TRUE(session->IsOnline());
    // The sequence is over: a late good answer to its request moves nothing on.
    const int index = request.cmd.data.empty() ? 0 : request.cmd.data[0];
    if (c.code == code::SelectPreset || c.code == code::ReadPresetPage) Reply(c.code, Page(index, 0));
    if (c.code == code::ReadPresetName) Reply(c.code, NameReply(index));
    if (c.code == code::Download) Reply(c.code, {static_cast<std::uint8_t>(index)});
    clock.Advance(1000);
    EXPECT_FALSE(view.Saw("SaveUnitFile"));
    EXPECT_EQ(view.finished, finished);
    for (std::size_t i = posts + 3; i < link->posts.size(); ++i)
        EXPECT_EQ(link->posts[i].cmd.code, code::ReadLevels) << "only level polls: " << link->Codes(posts + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MalformedAnswer,
    ::testing::Values(
        MalformedCase{"FlagsShort", ReadAllToFlags, code::PresetFlags, Bytes(19, 0xFF), "SID_INFO_ERROR_CMD"},
        MalformedCase{"CurrentPresetEmpty", ReadAllToCurrentPreset, code::CurrentPreset, {}, "SID_INFO_ERROR_CMD"},
        MalformedCase{"NameIndex20", ReadAllToNames, code::ReadPresetName, Page(20, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"NameShort", ReadAllToNames, code::ReadPresetName, Bytes(14, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"LivePage29", ReadAllToPages, code::SelectPreset, Page(29, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"LivePageShort", ReadAllToPages, code::SelectPreset, Bytes(50, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"RecallPage40", RecallToPages, code::SelectPreset, Page(40, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"SettingsShort", UploadToSettings, code::ReadEeprom, Bytes(17, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"PresetPage40", UploadToPages, code::ReadPresetPage, Page(40, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"PresetPageShort", UploadToPages, code::ReadPresetPage, Bytes(10, 0), "SID_INFO_ERROR_CMD"},
        MalformedCase{"DownloadEcho29", DownloadToPages, code::Download, {29}, "SID_INFO_ERROR_DOWNLAOD"},
        MalformedCase{"DownloadEchoEmpty", DownloadToPages, code::Download, {}, "SID_INFO_ERROR_DOWNLAOD"}),
    [](const ::testing::TestParamInfo<MalformedCase>& p) { return std::string(p.param.name); });

// Each request has its own three chances: a sequence whose answers are sometimes malformed
// still reaches its end.
TEST_F(Sequences, MalformedAnswersNowAndThenStillEndWell) {
    ConnectNetwork();
    Reply(code::PresetFlags, Bytes(20, 0));
    Reply(code::CurrentPreset, {0});
    for (int n = 0; n < 20; ++n) {
        Bytes name(15, 0);
        name[0] = static_cast<std::uint8_t>(n);
        Reply(code::ReadPresetName, name);
    }
    auto link = LastLink();
    for (int p = 0; p < 29; ++p) {
        if (p == 10 || p == 11)
            for (int i = 0; i < 3; ++i) Reply(code::SelectPreset, Bytes(20, static_cast<std::uint8_t>(p)));  // short
        ASSERT_EQ(link->Last().cmd.code, code::ReadLivePage);
        ASSERT_EQ(link->Last().cmd.data, Bytes{static_cast<std::uint8_t>(p)});
        Reply(code::SelectPreset, Page(p, static_cast<std::uint8_t>(p)));
    }
    EXPECT_EQ(view.finished, std::vector<SessionSequence>{SessionSequence::ReadAll});
    EXPECT_FALSE(view.Saw("Info SID_INFO_ERROR_CMD"));
    EXPECT_EQ(model.image()[50 * 12], 12);
}

// The answer to a played preset file's end marker finishes the player even when it is too
// short to show on the meters.
TEST_F(Sequences, ShortAnswerToTheEndMarkerStillEndsThePlayer) {
    ConnectNetwork();
    AnswerReadAll();
    ASSERT_TRUE(session->PlayPresetFile(MakePresetFile(DefaultImage())));
    for (int i = 0; i < 11; ++i) Reply(code::Ack);
    Reply(code::ReadLevels, Bytes(10, 0));
    EXPECT_FALSE(session->IsFilePlayerRunning());
    EXPECT_EQ(view.meterUpdates, 0);
    EXPECT_TRUE(view.Saw("CloseProgress"));
    EXPECT_EQ(view.finished.back(), SessionSequence::FilePlayer);
}

// Replies shorter than what their handler reads, page numbers above 28, and answers to
// requests nobody made change nothing at all: while a sequence waits for something else
// (the read-all for its flags), and when none runs.
TEST_F(Sequences, ShortOrOutOfRangeRepliesChangeNothing) {
    ConnectNetwork();
    auto link = LastLink();
    struct Case {
        std::uint8_t code;
        Bytes payload;
    };
    const Case cases[] = {
        {code::PresetFlags, Bytes(19, 0xFF)},    // flags short of 20
        {code::CurrentPreset, {}},               // no preset number
        {code::ReadPresetName, Bytes(14, 0)},    // index and 13 name bytes
        {code::ReadPresetName, Page(20, 0)},     // index 20
        {code::SelectPreset, Bytes(50, 0)},      // live page without its 50 bytes
        {code::SelectPreset, Page(29, 0)},       // live page 29
        {code::SelectPreset, Page(200, 0)},      //
        {code::ReadPresetPage, Bytes(10, 0)},    //
        {code::ReadPresetPage, Page(40, 0)},     //
        {code::ReadEeprom, Bytes(17, 0)},        // EEPROM reply short of 18
        {code::LockState, Bytes(5, 1)},          // status without byte 5
        {code::PassSubmit, {0}},                 // pass reply without the result
        {code::ReadLevels, Bytes(37, 0xFF)},     // level reply short of 38
        {code::Download, {0}},                   // page echo with no download running
        {code::Peq, {}},                         // a code the editor does not handle
        // Well-formed answers to requests nobody made.
        {code::ReadPresetPage, Page(0, 7)},
        {code::SelectPreset, Page(3, 7)},
        {code::ReadPresetName, Page(0, 7)},
        {code::Download, {28}},
    };
    for (const bool readAllWaits : {true, false}) {
        SCOPED_TRACE(readAllWaits ? "the read-all waits for its flags" : "no sequence runs");
        if (!readAllWaits) AnswerReadAll();
        const Image before = model.image();
        const PageBuffer pagesBefore = model.GetPages();
        const int meterUpdates = view.meterUpdates;
        for (const auto& c : cases) {
            // The flags' own malformed answer is asked for again (tested below).
            if (readAllWaits && c.code == code::PresetFlags) continue;
            view.Clear();
            const auto posts = link->posts.size();
            Reply(c.code, c.payload);
            EXPECT_EQ(link->posts.size(), posts) << std::hex << int(c.code);
            EXPECT_TRUE(view.calls.empty()) << std::hex << int(c.code);
        }
        EXPECT_EQ(view.meterUpdates, meterUpdates);
        EXPECT_EQ(model.image(), before);
        EXPECT_EQ(model.GetPages(), pagesBefore);
    }
    clock.Advance(2000);
    EXPECT_FALSE(view.Saw("UnlockPrompt"));
}

TEST_F(Sequences, TestToneIsStoredAndSent) {
    ConnectNetwork();
    auto link = LastLink();
    session->SetTestTone(3, 17);
    EXPECT_EQ(link->Last().cmd.code, code::WorkMode);
    EXPECT_EQ(link->Last().cmd.data, (Bytes{3, 17}));
    EXPECT_TRUE(link->Last().keep);
    EXPECT_EQ(model.GetTestToneMode(), 3);
    EXPECT_EQ(model.GetTestToneIndex(), 17);
}

}  // namespace
}  // namespace merida::test
