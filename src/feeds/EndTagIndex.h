// An index of end tags that keeps the XML reader linear.

#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <deque>
#include <vector>

// Ascending positions in a text, searched mostly from positions that only grow: such a search
// goes on from where the last one stopped, so that a reader moving forward through the text
// pays for each position once. A search from further back costs a binary search.
class ForwardPositions {
public:
    void Add(qsizetype position) { positions_.push_back(position); }
    void Reserve(std::size_t count);

    // The index of the first position at or after `from`; the number of positions when none is.
    std::size_t IndexAtOrAfter(qsizetype from);
    // The first position at or after `from`, or -1.
    qsizetype AtOrAfter(qsizetype from);

    const std::vector<qsizetype>& Positions() const { return positions_; }

private:
    std::vector<qsizetype> positions_;
    std::size_t next_ = 0;
};

// Positions by tag name. Qt's hash of a string, seeded against crafted collisions, costs about
// 100 ns on common builds, and a big document looks a name up for each of its million tags. A
// feed uses a handful of names over and over, so the entry last found for a name is remembered
// in a small table checked by comparing the name, and only a miss pays for the hash.
class PositionsByName {
public:
    // The positions of the name, added empty when it has none yet.
    ForwardPositions& operator[](QStringView name);
    // The positions of the name, or nullptr.
    ForwardPositions* Find(QStringView name);

private:
    struct Recent {
        QStringView name;
        ForwardPositions* positions = nullptr;
    };
    // Two entries for each of 256 spots, so that two names of one feed that meet at a spot do
    // not keep pushing each other out.
    static constexpr int RecentBits = 8;
    using RecentSet = std::array<Recent, 2>;
    RecentSet& RecentSetOf(QStringView name);
    using ByName = QHash<QStringView, ForwardPositions*>;
    ForwardPositions* Remember(ByName::const_iterator it);

    // A deque never moves what it holds, so the hash and the recent entries point into it.
    std::deque<ForwardPositions> positions_;
    ByName byName_;
    std::array<RecentSet, std::size_t(1) << RecentBits> recent_{};
};

// Where each end tag "</name>" of a text starts. Finding the first one of a name at or after a
// position then costs a lookup instead of a scan, which keeps the reader linear on documents
// full of elements that are never closed. The scan that finds them passes every '<', so the
// index keeps those positions too: the reader looks each one up rather than search the text
// again.
class EndTagIndex {
public:
    explicit EndTagIndex(const QString& text);

    // The position of the first "</" + name + ">" at or after `from`, or -1.
    qsizetype Find(QStringView name, qsizetype from);

    // The position of the first '<' at or after `from`, or -1.
    qsizetype FindLessThan(qsizetype from) { return lessThans_.AtOrAfter(from); }

private:
    qsizetype FindNameWithLessThan(QStringView name, qsizetype from);

    const QString& text_;
    ForwardPositions lessThans_;
    // Keyed by the text after "</" up to the first '<' or '>', split by which of the two ends
    // it. The regions of two keys never overlap, so building the index is linear.
    PositionsByName endedByGreaterThan_;
    PositionsByName endedByLessThan_;
    // Names holding '<' are checked by comparison; once one is known to be absent after a
    // position it is absent after every later position.
    QHash<QString, qsizetype> absentFrom_;
};
