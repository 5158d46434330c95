/*
 * Builds the BuilderSpec of every organ kind once, in a function-local static Table, and maps
 * organ numbers to them through a pointer array; both organs of a left/right pair point at the
 * same spec. forOrgan bounds-checks the number, and build forwards to FindingsBuilder::build when
 * a spec exists.
 */
#include "FindingsBuilderTable.h"

#include "AbdominalBuilders.h"
#include "FindingsBuilder.h"
#include "ObstetricBuilders.h"
#include "OrganNumber.h"
#include "SurfaceBuilders.h"

#include <array>

namespace FindingsBuilderTable {

namespace {

struct Table {
    BuilderSpec stomach = AbdominalBuilders::stomach();
    BuilderSpec liver = AbdominalBuilders::liver();
    BuilderSpec gallbladder = AbdominalBuilders::gallbladder();
    BuilderSpec pancreas = AbdominalBuilders::pancreas();
    BuilderSpec spleen = AbdominalBuilders::spleen();
    BuilderSpec kidney = AbdominalBuilders::kidney();
    BuilderSpec bladder = AbdominalBuilders::bladder();
    BuilderSpec prostate = AbdominalBuilders::prostate();
    BuilderSpec testis = AbdominalBuilders::testis();
    BuilderSpec appendix = AbdominalBuilders::appendix();
    BuilderSpec bowel = AbdominalBuilders::bowel();
    BuilderSpec earlyMidPregnancy = ObstetricBuilders::earlyMidPregnancy();
    BuilderSpec midLatePregnancy = ObstetricBuilders::midLatePregnancy();
    BuilderSpec uterus = ObstetricBuilders::uterus();
    BuilderSpec veryEarlyPregnancy = ObstetricBuilders::veryEarlyPregnancy();
    BuilderSpec earlyPregnancy = ObstetricBuilders::earlyPregnancy();
    BuilderSpec adnexa = ObstetricBuilders::adnexa();
    BuilderSpec heart = SurfaceBuilders::heart();
    BuilderSpec neckVessels = SurfaceBuilders::neckVessels();
    BuilderSpec eye = SurfaceBuilders::eye();
    BuilderSpec thyroid = SurfaceBuilders::thyroid();
    BuilderSpec breast = SurfaceBuilders::breast();
    BuilderSpec bodySurface = SurfaceBuilders::bodySurface();

    // Indexed directly by organ number, so index 0 is never read through forOrgan; the {}
    // initializer leaves each organ that the constructor does not assign as nullptr, and that null
    // is how an organ without a builder shows.
    std::array<const BuilderSpec *, OrganNumber::OrganCount + 1> byOrgan{};

    // The entries point into this object's own members, so the Table must stay where it is built;
    // a copy would point into the source.
    Table()
    {
        using namespace OrganNumber;
        byOrgan[Stomach] = &stomach;
        byOrgan[Liver] = &liver;
        byOrgan[Gallbladder] = &gallbladder;
        byOrgan[Pancreas] = &pancreas;
        byOrgan[Spleen] = &spleen;
        byOrgan[RightKidney] = &kidney;
        // Both kidneys share one spec; any side wording comes from the sideWord argument of the
        // call.
        byOrgan[LeftKidney] = &kidney;
        byOrgan[Bladder] = &bladder;
        byOrgan[Prostate] = &prostate;
        byOrgan[RightTestis] = &testis;
        byOrgan[LeftTestis] = &testis;
        byOrgan[Appendix] = &appendix;
        byOrgan[Bowel] = &bowel;
        byOrgan[EarlyMidPregnancy] = &earlyMidPregnancy;
        byOrgan[MidLatePregnancy] = &midLatePregnancy;
        byOrgan[Uterus] = &uterus;
        byOrgan[VeryEarlyPregnancy] = &veryEarlyPregnancy;
        byOrgan[EarlyPregnancy] = &earlyPregnancy;
        byOrgan[RightAdnexa] = &adnexa;
        byOrgan[LeftAdnexa] = &adnexa;
        byOrgan[Heart] = &heart;
        byOrgan[NeckVessels] = &neckVessels;
        byOrgan[RightEye] = &eye;
        byOrgan[LeftEye] = &eye;
        byOrgan[Thyroid] = &thyroid;
        byOrgan[RightBreast] = &breast;
        byOrgan[LeftBreast] = &breast;
        byOrgan[BodySurface] = &bodySurface;
    }
};

const Table &table()
{
    // Built on first use; C++ initialises a local static once even with concurrent callers, and it
    // lives until program exit, so the returned pointers stay valid.
    static const Table instance;
    return instance;
}

} // namespace

const BuilderSpec *forOrgan(int organ)
{
    // A number outside 1..OrganCount would index past the array, so it is rejected here.
    if (organ < 1 || organ > OrganNumber::OrganCount)
        return nullptr;
    return table().byOrgan[static_cast<size_t>(organ)];
}

std::optional<BuilderResult> build(int organ, QStringView codes, QStringView sideWord, const QStringList &ownSentences)
{
    const BuilderSpec *spec = forOrgan(organ);
    // No spec gives no result rather than an empty one, so callers can tell an organ without a
    // builder from a builder that wrote nothing.
    if (spec == nullptr)
        return std::nullopt;
    return FindingsBuilder::build(*spec, codes, sideWord, ownSentences);
}

} // namespace FindingsBuilderTable
