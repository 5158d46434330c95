// Composing the findings and the impression for all 31 organs ticked with every disease, beside
// two floors measured in the same run: an empty loop and a copy of the
// composed text (the least any composition has to do to hand its text over).

#include "CodeAlphabet.h"
#include "FindingsComposer.h"
#include "ImpressionComposer.h"
#include "OrganCatalogue.h"
#include "SelectionState.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

// Every measured lambda adds to this volatile counter, so the compiler cannot drop the work being
// timed. The empty-loop floor writes it once per call for the same reason.
volatile qsizetype sink = 0;

// Each round runs work repeats times and keeps the mean nanoseconds per call. The function returns
// the middle of the sorted round means: for 25 rounds that is index 12. rounds must be at least 1,
// because the median is read at size / 2.
template <typename Work> double medianNanoseconds(int repeats, int rounds, Work work)
{
    QList<double> samples;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repeats; ++i)
            work();
        samples.append(double(timer.nsecsElapsed()) / repeats);
    }
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

} // namespace

int main()
{
    SelectionState selection;
    // Ticks each catalogue organ with one code per disease, numbered from 1 up to its disease
    // count, so every code the catalogue allows is selected.
    for (const Organ &organ : OrganCatalogue::organs()) {
        QString codes;
        for (int i = 1; i <= organ.diseases.size(); ++i)
            codes += CodeAlphabet::codeFor(i);
        selection.setOrgan(organ.number, true, codes);
    }
    // Composed once, outside any timing, only to give the copy floor its text and to print its
    // length.
    const QString composed = FindingsComposer::composeFindings(selection);

    constexpr int repeats = 200;
    constexpr int rounds = 25;
    const double empty = medianNanoseconds(repeats, rounds, [] { sink = sink + 1; });
    const double copy = medianNanoseconds(repeats, rounds, [&] {
        // Built from the raw characters rather than copied as a QString, which would only share
        // the existing data and copy nothing.
        QString copyOfText(composed.constData(), composed.size());
        sink = sink + copyOfText.size();
    });
    const double compose =
        medianNanoseconds(repeats, rounds, [&] { sink = sink + FindingsComposer::composeFindings(selection).size(); });

    const double impression = medianNanoseconds(
        repeats, rounds, [&] { sink = sink + ImpressionComposer::composeImpression(selection).size(); });

    std::printf("composed text: %lld characters\n", static_cast<long long>(composed.size()));
    std::printf("%-40s %12s %10s\n", "figure (median of 25 rounds x 200)", "ns/op", "x floor");
    std::printf("%-40s %12.0f %10s\n", "floor: empty loop", empty, "-");
    std::printf("%-40s %12.0f %10.1f\n", "floor: copy of the composed text", copy, 1.0);
    // The x floor column divides by the copy floor, so 1.0 would mean composing costs the same as
    // copying its result.
    std::printf("%-40s %12.0f %10.1f\n", "ComposeFindings, 31 organs, all codes", compose, compose / copy);
    std::printf("%-40s %12.0f %10.1f\n", "ComposeImpression, 31 organs, all codes", impression, impression / copy);
    std::printf("ComposeFindings: %.3f ms, ComposeImpression: %.3f ms per press\n", compose / 1e6, impression / 1e6);
    return 0;
}
