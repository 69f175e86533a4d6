#pragma once
// A spline of control points with handles (BezierPoint components on child objects of the
// curve), sampled by a fraction of its whole length. The lengths (each segment's and the whole)
// are cached and measured again only when something marked the curve dirty: a change of the
// point set, of a handle or direction, of the closed flag, or a point that moved (seen by the
// point in the next frame).
#include <glm/glm.hpp>

#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"

class BezierPoint;

class BezierCurve : public engine::Behaviour {
public:
    BezierCurve() = default;
    BezierCurve(const BezierCurve& other) = default;

    int resolution = 30;  // samples per segment for the length
    engine::Color drawColor{1, 1, 1, 1};
    bool EnableFieldOfViewFlag = true;
    float FrustrumSizeSlider = 0.5f;
    static float SplinePointSize;
    static float FrustrumSize;
    static float CornerSize;

    bool dirty() const { return m_dirty; }
    void SetDirty(bool d = true) { m_dirty = d; }
    bool close() const { return _close; }
    void SetClose(bool c);
    int pointCount() const { return int(points.size()); }
    // The point at the index, or none outside the array.
    BezierPoint* operator[](int index) const;
    bool TryGetPointByIndex(int index, BezierPoint*& point) const;
    BezierPoint* lastPt() const;
    float length();

    // The world position at fraction t of the whole length, and the interpolated direction.
    glm::vec3 GetPointAt(float t, glm::vec3& dir);
    void AddPoint(BezierPoint* point);
    // A new point object "Point_NN" under the curve, at a position local to it or in the world.
    BezierPoint* AddPointAt(const glm::vec3& position, bool isLocal);
    void RemovePoint(BezierPoint* point);
    // Destroys every point object (at the end of the frame) and empties the array.
    void ClearPoint();

    // The segment's length as a polyline through resolution + 1 samples (0 counts as 1).
    static float ApproximateLength(const BezierPoint* p1, const BezierPoint* p2, int resolution);
    // The point at local parameter t of the segment from p1 to p2, and the direction there.
    static glm::vec3 GetPoint(const BezierPoint* p1, const BezierPoint* p2, float t, glm::vec3& dir);
    static glm::vec3 GetCubicCurvePoint(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, const glm::vec3& p4, float t);
    static glm::vec3 GetQuadraticCurvePoint(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t);
    static glm::vec3 GetLinearPoint(const glm::vec3& p1, const glm::vec3& p2, float t);

    void Awake() override { m_dirty = true; }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    bool _close = false;
    float _length = 0;
    std::vector<float> _segments;  // each segment's length, the closing one last
    std::vector<engine::Ref<BezierPoint>> points;
    bool m_dirty = true;
};

class BezierPoint : public engine::Behaviour {
public:
    enum class HandleStyle : int32_t { Connected = 0, Broken = 1, None = 2 };

    BezierPoint() = default;
    BezierPoint(const BezierPoint& other) = default;

    BezierCurve* curve() const { return _curve.get(); }
    // Leaves the curve it belonged to, joins the new one at its end.
    void SetCurve(BezierCurve* curve);
    HandleStyle handleStyle = HandleStyle::Connected;

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::vec3 localPosition() const;
    void SetLocalPosition(const glm::vec3& local);
    const glm::vec3& direction() const { return _direction; }
    void SetDirection(const glm::vec3& direction);
    // Offsets in the point object's local space.
    const glm::vec3& handle1() const { return _handle1; }
    const glm::vec3& handle2() const { return _handle2; }
    void SetHandle1(const glm::vec3& handle);
    void SetHandle2(const glm::vec3& handle);
    // The handles as world points.
    glm::vec3 globalHandle1() const;
    glm::vec3 globalHandle2() const;
    void SetGlobalHandle1(const glm::vec3& world);
    void SetGlobalHandle2(const glm::vec3& world);

    glm::vec3 lastPosition{0.0f};

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

    // Equal when closer than 1e-5 (squared distance below 1e-10).
    static bool SameVector(const glm::vec3& a, const glm::vec3& b);

private:
    void SetHandle(glm::vec3& mine, glm::vec3& other, const glm::vec3& value);
    void MarkCurve();

    engine::Ref<BezierCurve> _curve;
    glm::vec3 _direction{0.0f};
    glm::vec3 _handle1{0.0f};
    glm::vec3 _handle2{0.0f};
};
