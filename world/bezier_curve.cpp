/*
 * Turns a chain of control points into a path that is sampled by a fraction of its length.
 * BezierCurve keeps the ordered points and a cache of segment lengths; GetPointAt finds the
 * segment that holds the fraction and hands a local parameter to Segment, which picks a straight,
 * quadratic or cubic formula from the handles present. BezierPoint holds a position, a direction
 * and two handles, and marks its curve dirty when they change. The next call of length() then
 * measures again, so the cached segments must be read only after that call.
 */
#include "world/bezier_curve.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "core/debug_log.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/text/format.h"

float BezierCurve::SplinePointSize = 0.021f;
float BezierCurve::FrustrumSize = 0.3f;
float BezierCurve::CornerSize = 0.01f;

namespace {

// Handles to destroyed points read as none.
bool Missing(const BezierPoint* p) { return !p; }

// One segment's curve, its control points in world space taken once for all its samples.
struct Segment {
    // The kind tells how many entries of c are in use: two for Linear, three for Quadratic, four
    // for Cubic.
    enum Kind { Linear, Quadratic, Cubic } kind = Linear;
    glm::vec3 c[4]{};

    Segment(const BezierPoint& p1, const BezierPoint& p2) {
        // Only the handles facing this segment count: handle2 leaves p1 and handle1 arrives at p2.
        // A zero offset means no handle, so one handle gives a quadratic curve and none a straight
        // line.
        bool out = !BezierPoint::SameVector(p1.handle2(), glm::vec3(0.0f));
        bool in = !BezierPoint::SameVector(p2.handle1(), glm::vec3(0.0f));
        c[0] = p1.position();
        if (out && in) {
            kind = Cubic;
            c[1] = p1.globalHandle2();
            c[2] = p2.globalHandle1();
            c[3] = p2.position();
        } else if (out || in) {
            kind = Quadratic;
            c[1] = out ? p1.globalHandle2() : p2.globalHandle1();
            c[2] = p2.position();
        } else {
            c[1] = p2.position();
        }
    }
    glm::vec3 At(float t) const {
        switch (kind) {
        case Cubic: return BezierCurve::GetCubicCurvePoint(c[0], c[1], c[2], c[3], t);
        case Quadratic: return BezierCurve::GetQuadraticCurvePoint(c[0], c[1], c[2], t);
        case Linear: break;
        }
        return BezierCurve::GetLinearPoint(c[0], c[1], t);
    }
};

// Logs the missing point of a segment; true when both are there.
bool BothPresent(const BezierPoint* p1, const BezierPoint* p2) {
    // Both points are tested before the result is returned, so a segment that lacks both logs
    // both.
    if (Missing(p1)) DebugLog::LogErrorFormat("p1 == null");
    if (Missing(p2)) DebugLog::LogErrorFormat("p2 == null");
    return !Missing(p1) && !Missing(p2);
}

}  // namespace

// ---- BezierCurve ----

void BezierCurve::SetClose(bool c) {
    if (c == _close) return;
    _close = c;
    // The closing segment changes the total, so the same fraction lands elsewhere. Three points
    // with sides of length 1 have t = 0.5 on the middle point when open, but halfway along the
    // second side when closed.
    m_dirty = true;
}

BezierPoint* BezierCurve::operator[](int index) const {
    BezierPoint* p = nullptr;
    TryGetPointByIndex(index, p);
    return p;
}

// True says only that the index is in range; the point can still come back null if its object was
// destroyed.
bool BezierCurve::TryGetPointByIndex(int index, BezierPoint*& point) const {
    point = index >= 0 && index < pointCount() ? points[size_t(index)].get() : nullptr;
    return index >= 0 && index < pointCount();
}

// An empty curve asks for index -1 and gets none.
BezierPoint* BezierCurve::lastPt() const { return (*this)[pointCount() - 1]; }

float BezierCurve::length() {
    if (m_dirty) {
        _segments.clear();
        // Entry i belongs to the segment from point i to point i + 1, and GetPointAt relies on
        // that. A segment with a missing point is stored as 0, not skipped, so the indices stay
        // aligned.
        for (size_t i = 0; i + 1 < points.size(); ++i) _segments.push_back(ApproximateLength(points[i].get(), points[i + 1].get(), resolution));
        if (_close && !points.empty()) _segments.push_back(ApproximateLength(points.back().get(), points.front().get(), resolution));
        _length = 0;
        for (float segment : _segments) _length += segment;
        m_dirty = false;
    }
    return _length;
}

glm::vec3 BezierCurve::GetPointAt(float t, glm::vec3& dir) {
    dir = glm::vec3(0.0f);
    if (points.empty()) return glm::vec3(0.0f);
    BezierPoint* first = points.front().get();
    BezierPoint* last = points.back().get();
    auto at = [&dir](const BezierPoint* p) {
        if (Missing(p)) return glm::vec3(0.0f);
        dir = p->direction();
        return p->position();
    };
    // The ends return a point's own position and direction without measuring the curve. A
    // destroyed end point gives zero for both.
    if (t <= 0) return at(first);
    if (t >= 1) return at(last);
    // Must come before the loop: it fills _segments to match the current points.
    float total = length();
    // All points at one place: there is no fraction to walk.
    if (!(total > 0)) return at(first);
    float passed = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The share is the segment's part of the whole. With lengths 2 and 6 and t = 0.5, the
        // first share is 0.25 and is passed; the second is 0.75, giving the local parameter (0.5 -
        // 0.25) / 0.75, about 0.33. A segment of length 0 never meets the test below, since passed
        // is not above t here, so nothing is divided by 0.
        float share = _segments[i] / total;
        // A fraction on a boundary belongs to the next segment.
        if (passed + share > t) return GetPoint(points[i].get(), points[i + 1].get(), (t - passed) / share, dir);
        passed += share;
    }
    if (_close) {
        float share = _segments.back() / total;
        if (share > 0) return GetPoint(last, first, (t - passed) / share, dir);
    }
    // Rounding left t beyond the summed shares.
    return at(last);
}

// Changes the list only. Use BezierPoint::SetCurve to join a curve, so that the point's own
// reference is set as well.
void BezierCurve::AddPoint(BezierPoint* point) {
    points.emplace_back(point);
    m_dirty = true;
}

BezierPoint* BezierCurve::AddPointAt(const glm::vec3& position, bool isLocal) {
    // The number is the count before the new point joins, so the first is Point_00.
    auto* go = engine::GameObject::Create(engine::text::Format("Point_{0:00}", pointCount()), gameObject()->scene());
    engine::Transform* t = go->transform();
    t->SetParent(transform(), false);
    if (isLocal)
        t->SetLocalPosition(position);
    else
        t->SetPosition(position);
    t->SetLocalRotation(engine::Quaternions::Identity());
    t->SetLocalScale(glm::vec3(1.0f));
    auto* point = go->AddComponent<BezierPoint>();
    // Appends the point through AddPoint, which also marks the curve dirty.
    point->SetCurve(this);
    return point;
}

// Removes every entry of the point, should it be listed twice. With none as the argument it drops
// the entries whose points were destroyed.
void BezierCurve::RemovePoint(BezierPoint* point) {
    std::erase_if(points, [point](const engine::Ref<BezierPoint>& p) { return p.get() == point; });
    m_dirty = true;
}

void BezierCurve::ClearPoint() {
    for (auto& p : points)
        if (BezierPoint* point = p.get()) engine::Destroy(point->gameObject());
    // The objects live until the end of the frame, but the curve must stop using them now.
    points.clear();
    m_dirty = true;
}

// Sums straight chords between samples, so a bent segment measures slightly short and a higher
// resolution comes closer. Resolution 1 gives just the distance between the end points; a negative
// one or a missing point gives 0.
float BezierCurve::ApproximateLength(const BezierPoint* p1, const BezierPoint* p2, int resolution) {
    if (resolution < 0 || !BothPresent(p1, p2)) return 0;
    resolution = std::max(resolution, 1);
    Segment segment(*p1, *p2);
    glm::vec3 previous = p1->position();
    float total = 0;
    // The first sample is p1 itself and adds nothing; i runs up to resolution inclusive so that
    // the last chord reaches p2.
    for (int i = 0; i <= resolution; ++i) {
        glm::vec3 sample = segment.At(float(i) / float(resolution));
        total += glm::distance(sample, previous);
        previous = sample;
    }
    return total;
}

glm::vec3 BezierCurve::GetPoint(const BezierPoint* p1, const BezierPoint* p2, float t, glm::vec3& dir) {
    if (!BothPresent(p1, p2)) {
        dir = glm::vec3(0.0f);
        return glm::vec3(0.0f);
    }
    // The direction is blended by the local parameter alone; handles bend the path but do not
    // affect the turn.
    dir = engine::Vectors::Lerp(p1->direction(), p2->direction(), t);
    return Segment(*p1, *p2).At(t);
}

// The four weights sum to 1 for any t, so the curve starts at p1 and ends at p4 and is only pulled
// towards p2 and p3. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
glm::vec3 BezierCurve::GetCubicCurvePoint(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, const glm::vec3& p4, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float u = 1 - t, t2 = t * t, u2 = u * u;
    return u2 * u * p1 + 3 * u2 * t * p2 + 3 * u * t2 * p3 + t2 * t * p4;
}

// Here p2 is the single handle, whichever end it came from; at t = 0.5 the weights are 1/4, 1/2
// and 1/4.
glm::vec3 BezierCurve::GetQuadraticCurvePoint(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float u = 1 - t;
    return u * u * p1 + 2 * u * t * p2 + t * t * p3;
}

// Does not clamp t, unlike the two curves above: t = 1.5 lands half a segment beyond p2.
glm::vec3 BezierCurve::GetLinearPoint(const glm::vec3& p1, const glm::vec3& p2, float t) { return p1 + (p2 - p1) * t; }

void BezierCurve::Deserialize(const nlohmann::json& f) {
    resolution = engine::NumberOr(f, "resolution", resolution);
    if (auto it = f.find("drawColor"); it != f.end()) {
        glm::vec4 c = engine::ReadVec4(*it, glm::vec4(drawColor.r, drawColor.g, drawColor.b, drawColor.a));
        drawColor = engine::Color(c.x, c.y, c.z, c.w);
    }
    _close = f.value("close", _close);
    EnableFieldOfViewFlag = f.value("EnableFieldOfViewFlag", EnableFieldOfViewFlag);
    FrustrumSizeSlider = engine::NumberOr(f, "FrustrumSizeSlider", FrustrumSizeSlider);
    if (auto it = f.find("points"); it != f.end() && it->is_array())
        for (const auto& ref : *it)
            if (auto* p = static_cast<BezierPoint*>(engine::ResolveReference(ref, engine::AssetType::Of<BezierPoint>())))
                points.emplace_back(p);
    // Points and the closed flag were written directly, past the setters that would mark the
    // change.
    m_dirty = true;
}

void BezierCurve::RemapReferences(const engine::ReferenceMap& map) {
    // Points the list at the objects named by the map; the lengths cached for the former points no
    // longer apply.
    for (auto& p : points) map.Remap(p);
    m_dirty = true;
}

// ---- BezierPoint ----

bool BezierPoint::SameVector(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

// Leaving comes before joining, so setting the same curve again moves the point to the end of its
// list. None as the argument only takes the point out.
void BezierPoint::SetCurve(BezierCurve* curve) {
    if (BezierCurve* old = _curve.get()) old->RemovePoint(this);
    _curve = curve;
    if (curve) curve->AddPoint(this);
}

glm::vec3 BezierPoint::position() const { return transform()->position(); }
void BezierPoint::SetPosition(const glm::vec3& world) { transform()->SetPosition(world); }
glm::vec3 BezierPoint::localPosition() const { return transform()->localPosition(); }
void BezierPoint::SetLocalPosition(const glm::vec3& local) { transform()->SetLocalPosition(local); }

void BezierPoint::MarkCurve() {
    if (BezierCurve* c = _curve.get()) c->SetDirty();
}

void BezierPoint::SetDirection(const glm::vec3& direction) {
    if (SameVector(direction, _direction)) return;
    _direction = direction;
    MarkCurve();
}

// Shared by both handle setters, which pass the two fields in opposite order. Connected keeps the
// handles mirrored: handle1 = (1, 0, 0) makes handle2 = (-1, 0, 0). Setting a handle on a None
// point turns it to Broken, so the other handle stays as it was.
void BezierPoint::SetHandle(glm::vec3& mine, glm::vec3& other, const glm::vec3& value) {
    if (SameVector(mine, value)) return;
    mine = value;
    if (handleStyle == HandleStyle::Connected) other = -value;
    if (handleStyle == HandleStyle::None) handleStyle = HandleStyle::Broken;
    MarkCurve();
}

void BezierPoint::SetHandle1(const glm::vec3& handle) { SetHandle(_handle1, _handle2, handle); }
void BezierPoint::SetHandle2(const glm::vec3& handle) { SetHandle(_handle2, _handle1, handle); }
glm::vec3 BezierPoint::globalHandle1() const { return transform()->TransformPoint(_handle1); }
glm::vec3 BezierPoint::globalHandle2() const { return transform()->TransformPoint(_handle2); }
// Converted to the point's local space first, so the style rules of SetHandle apply to world input
// too.
void BezierPoint::SetGlobalHandle1(const glm::vec3& world) { SetHandle1(transform()->InverseTransformPoint(world)); }
void BezierPoint::SetGlobalHandle2(const glm::vec3& world) { SetHandle2(transform()->InverseTransformPoint(world)); }

void BezierPoint::Update() {
    BezierCurve* c = _curve.get();
    // A dirty curve will be measured anyway. lastPosition is left alone here, so a move made
    // meanwhile is noticed once the curve is clean again.
    if (!c || c->dirty()) return;
    glm::vec3 now = position();
    if (SameVector(now, lastPosition)) return;
    c->SetDirty();
    lastPosition = now;
}

void BezierPoint::Deserialize(const nlohmann::json& f) {
    // The curve lists its points itself: the reference is only stored.
    if (f.contains("curve")) _curve = engine::ReferenceField<BezierCurve>(f, "curve");
    if (auto it = f.find("handleStyle"); it != f.end()) {
        if (it->is_string()) {
            std::string s = it->get<std::string>();
            // Text other than the two names tested counts as Connected; a number is clamped below,
            // so 7 becomes None.
            handleStyle = s == "Broken" ? HandleStyle::Broken : s == "None" ? HandleStyle::None : HandleStyle::Connected;
        } else {
            handleStyle = HandleStyle(std::clamp(engine::NumberAs<int>(*it, "handleStyle"), 0, 2));
        }
    }
    if (auto it = f.find("direction"); it != f.end()) _direction = engine::ReadVec3(*it, _direction);
    // Written straight to the fields, not through SetHandle: a Connected point would otherwise
    // mirror each loaded handle over the other, and the stored pair would be lost.
    if (auto it = f.find("handle1"); it != f.end()) _handle1 = engine::ReadVec3(*it, _handle1);
    if (auto it = f.find("handle2"); it != f.end()) _handle2 = engine::ReadVec3(*it, _handle2);
}

void BezierPoint::RemapReferences(const engine::ReferenceMap& map) { map.Remap(_curve); }
