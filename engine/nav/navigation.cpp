/*
 * Turns the walkable polygons of the enabled surfaces into a Detour tile-cache navigation mesh,
 * answers position and path queries on it, and moves agents over it with a Detour crowd. The world
 * service owns the Detour objects through Impl, while agents and obstacles hold just a crowd
 * index, post indices or a cut reference into them. Building is lazy: changes set a dirty or
 * pending flag, and EnsureBuilt brings the mesh up to date before it is used. A step applies
 * obstacle changes first, then outside moves and agent parameters, then updates the crowd, and
 * last writes positions and rotations back to the transforms. Whatever alters a corridor or a tile
 * has to call CorridorsChanged, or the cached path lengths go stale.
 */
#include "engine/nav/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"

namespace engine {

namespace {

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
// Stacked floors over the same ground become separate layers of one tile. This figure sizes the
// cache and the mesh as well as capping the layers added in Build, so the three have to agree.
constexpr int kLayersPerTile = 4;
constexpr int kMaxObstacles = 256;
constexpr int kMaxPostsPerObstacle = 8;
constexpr unsigned char kWalkableCode = DT_TILECACHE_WALKABLE_AREA;  // area 0 in Recast's codes
const float kPlaceExtents[3] = {1.0f, 2.0f, 1.0f};   // how far an agent may stand off the mesh
const float kTargetExtents[3] = {2.0f, 4.0f, 2.0f};  // how far a path end may lie off it

NavMeshWorld& Nav() { return World::Current().Service<NavMeshWorld>(); }

// Recast and the tile cache read code 0 as not walkable, so the walkable area has to travel under
// a code of its own; the others pass unchanged, area 2 staying 2. AreaOfCode undoes this, and area
// bits have to be worked out from its result, not from the raw code.
unsigned char AreaCode(int area) { return area == NavMesh::WalkableArea ? kWalkableCode : (unsigned char)area; }
int AreaOfCode(unsigned char code) { return code == kWalkableCode ? NavMesh::WalkableArea : int(code); }
// Polygon flags are 16 bits wide with one bit per area, so areas 0 to 15 can be told apart and the
// higher bits of a mask are dropped.
unsigned short FlagsOf(int mask) { return (unsigned short)(mask & 0xffff); }

// Tiles are stored as they are built: there is nothing to gain from compressing them here.
struct PlainCompressor : dtTileCacheCompressor {
    // The data does not grow, so a buffer of the input's size is enough. Both directions compare
    // sizes before copying and report failure without writing anything when the target is too
    // small.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed, const int maxSize,
                      int* compressedSize) override {
        if (bufferSize > maxSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, size_t(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer, const int maxBufferSize,
                        int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, size_t(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Polygon flags carry the area bit that query filters test; every tile is offered the surfaces'
// off-mesh links, and Detour keeps those that start in it.
struct AreaFlags : dtTileCacheMeshProcess {
    // The link vectors run in parallel: link i has its six floats from linkVerts[6 * i] and one
    // entry at i in each of the others. Add to them and clear them together.
    std::vector<float> linkVerts;  // start and end of each
    std::vector<float> linkRadii;
    std::vector<unsigned short> linkFlags;
    std::vector<unsigned char> linkAreas, linkDirs;
    std::vector<unsigned int> linkIds;

    void ClearLinks() {
        linkVerts.clear();
        linkRadii.clear();
        linkFlags.clear();
        linkAreas.clear();
        linkDirs.clear();
        linkIds.clear();
    }
    void AddLink(const glm::vec3& start, const glm::vec3& end, float radius, int area, bool bidirectional) {
        linkVerts.insert(linkVerts.end(), {start.x, start.y, start.z, end.x, end.y, end.z});
        linkRadii.push_back(radius);
        // The shift needs an area from 0 to 15, which Rebuild checks before calling; area 15 gives
        // 32768, the top bit of the 16-bit flags.
        linkFlags.push_back((unsigned short)(1u << area));
        linkAreas.push_back(AreaCode(area));
        linkDirs.push_back(bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
        // The id is the link's index, since the size is read before the new entry goes in: 0 for
        // the first link, 1 for the second.
        linkIds.push_back((unsigned int)linkIds.size());
    }
    // Detour calls this for a tile while its mesh data is being made, both in the first build and
    // when an obstacle cut rebuilds the tile. The parameters borrow the link vectors' storage, so
    // these must stay filled and unchanged as long as the cache may build tiles.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            int area = AreaOfCode(polyAreas[i]);
            // Area 2 gives flag 4. An area past 15 has no bit and gets flags of 0, which no
            // include mask matches, so queries do not enter such a polygon.
            polyFlags[i] = (unsigned short)(area < 16 ? 1u << area : 0u);
        }
        params->offMeshConCount = int(linkRadii.size());
        params->offMeshConVerts = linkVerts.data();
        params->offMeshConRad = linkRadii.data();
        params->offMeshConFlags = linkFlags.data();
        params->offMeshConAreas = linkAreas.data();
        params->offMeshConDir = linkDirs.data();
        params->offMeshConUserID = linkIds.data();
    }
};

// Objects from Detour's dtAlloc functions must go back through the matching dtFree function, not
// through delete. The overloads let one deleter serve the four owning pointers in Impl.
struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    void operator()(dtTileCache* c) const { dtFreeTileCache(c); }
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

glm::vec3 V(const float* p) { return {p[0], p[1], p[2]}; }

// Sums the straight pieces from the starting point through the corners in order. From (0,0,0)
// through (3,0,0) to (3,0,4) it is 3 + 4 = 7; with no corners it is 0.
float PathLength(const glm::vec3& from, const std::vector<glm::vec3>& corners) {
    float total = 0;
    glm::vec3 prev = from;
    for (const glm::vec3& c : corners) {
        total += glm::length(c - prev);
        prev = c;
    }
    return total;
}

}  // namespace

// ---- Detour state ----

struct NavMeshWorld::Impl {
    NavMeshBuildSettings settings;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtTileCache, MeshDeleter> cache;
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
    std::unique_ptr<dtCrowd, MeshDeleter> crowd;
    int crowdCapacity = 0;
    // The cache keeps pointers to these three from its init on, so they must stay at the same
    // address while a cache exists.
    PlainCompressor compressor;
    dtTileCacheAlloc alloc;
    AreaFlags process;
    // Slot i of the crowd's filters belongs to filterMasks[i]. The masks are kept here because
    // they outlive a crowd: InitCrowd writes them into each new one, so slot numbers stay good
    // when the crowd is replaced.
    int filterMasks[DT_CROWD_MAX_QUERY_FILTER_TYPE] = {};
    int filterCount = 0;
    // The pose stamp at which obstacles were last compared with their placed poses; starting at
    // the largest value makes the first comparison run.
    uint64_t obstacleStamp = ~uint64_t(0);
    bool cutsPending = false;  // obstacle changes the tiles have not taken yet
    // Remaining path lengths by crowd index, good while the corridors and tiles are those of
    // corridorEpoch: the movement code, the braking and the scripts all ask several times a frame.
    uint64_t corridorEpoch = 1;
    std::vector<std::pair<uint64_t, float>> remaining;

    void CorridorsChanged() { ++corridorEpoch; }

    // A polygon passes when its flags share a bit with the mask. Mask 5 (bits 0 and 2) lets areas
    // 0 and 2 through, and mask 0 lets nothing through.
    dtQueryFilter Filter(int mask) const {
        dtQueryFilter f;
        f.setIncludeFlags(FlagsOf(mask));
        f.setExcludeFlags(0);
        return f;
    }

    // The crowd's filter slot for an area mask.
    int FilterSlot(int mask) {
        for (int i = 0; i < filterCount; ++i)
            if (filterMasks[i] == mask) return i;
        // Slots are not given back, so it is the number of different masks ever used that counts.
        // Slot 0 holds the all-areas mask set by the world's constructor, which is why it serves
        // as the fallback.
        if (filterCount == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
            Log::Warning("[NavMeshAgent] too many different area masks; the agent walks all areas");
            return 0;
        }
        filterMasks[filterCount] = mask;
        // Without a crowd the mask is just recorded, and InitCrowd installs its filter later.
        if (crowd) *crowd->getEditableFilter(filterCount) = Filter(mask);
        return filterCount++;
    }

    // Replaces the crowd, so the indices held by agents and obstacle posts lose their meaning.
    // Take both out beforehand and put them back afterwards, as Rebuild and ReserveCrowd do. It
    // needs a built mesh.
    void InitCrowd(int capacity) {
        CorridorsChanged();
        crowd.reset(dtAllocCrowd());
        crowdCapacity = capacity;
        // The 2.0 is the largest agent radius the crowd plans for; it sizes its placement search
        // and its proximity grid from it.
        crowd->init(capacity, 2.0f, mesh.get());
        // Avoidance qualities low, medium, good and high.
        const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
        for (int i = 0; i < 4; ++i) {
            // Slot 0 is the starting point each time. By the second round it has already been
            // changed, but just in the four fields overwritten below, so the other fields keep
            // Detour's defaults in all four slots.
            dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
            p.velBias = 0.5f;
            p.adaptiveDivs = divs[i];
            p.adaptiveRings = rings[i];
            p.adaptiveDepth = depth[i];
            crowd->setObstacleAvoidanceParams(i, &p);
        }
        // A new crowd starts with default filters, so the recorded masks must be written again
        // before agents refer to their slots.
        for (int i = 0; i < filterCount; ++i) *crowd->getEditableFilter(i) = Filter(filterMasks[i]);
    }

    // Finds the polygon nearest to p that the mask allows, within a box reaching extents to each
    // side of p. Returns 0 and leaves out untouched when there is no mesh or nothing in reach.
    dtPolyRef Nearest(const glm::vec3& p, const float* extents, int mask, glm::vec3& out) const {
        if (!query) return 0;
        dtQueryFilter f = Filter(mask);
        dtPolyRef ref = 0;
        float nearest[3];
        // Detour reports success with a reference of 0 when the box holds no fitting polygon, so
        // the status alone is not enough.
        if (dtStatusFailed(query->findNearestPoly(&p.x, extents, &f, &ref, nearest)) || !ref) return 0;
        out = V(nearest);
        return ref;
    }

    // Corners of an agent's corridor from its position to the end of its path.
    std::vector<glm::vec3> Corners(int idx) {
        // The index must be that of a placed agent. The list starts with the next corner ahead,
        // not with the agent's own position, so callers that need the whole line add npos in
        // front.
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        float verts[kMaxCorners * 3];
        unsigned char flags[kMaxCorners];
        dtPolyRef refs[kMaxCorners];
        int n = ag->corridor.findCorners(verts, flags, refs, kMaxCorners, query.get(), crowd->getFilter(ag->params.queryFilterType));
        std::vector<glm::vec3> out;
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) out.push_back(V(verts + i * 3));
        return out;
    }

    // Length of the path left from the agent's position along its corridor.
    float Remaining(int idx) {
        // New entries carry epoch 0, while corridorEpoch starts at 1 and only rises, so a fresh
        // entry counts as stale and is worked out on first use. The length is measured again once
        // per epoch at most.
        if (remaining.size() <= size_t(idx)) remaining.resize(size_t(idx) + 1, {0, 0.0f});
        auto& [epoch, length] = remaining[size_t(idx)];
        if (epoch != corridorEpoch) {
            length = PathLength(V(crowd->getAgent(idx)->npos), Corners(idx));
            epoch = corridorEpoch;
        }
        return length;
    }

    bool Build(const std::vector<float>& verts, const std::vector<int>& tris, const std::vector<unsigned char>& areas);
};

// Cuts the world-space triangles into square tiles, voxelises each into height layers, stores
// these in the cache and has the mesh tiles made from them. Returns false when the cache, mesh or
// query cannot be set up; some of them may then exist already, and the caller resets them. One bad
// tile gives a warning and the build goes on.
bool NavMeshWorld::Impl::Build(const std::vector<float>& verts, const std::vector<int>& tris,
                               const std::vector<unsigned char>& triAreas) {
    const NavMeshBuildSettings& s = settings;
    const int nverts = int(verts.size() / 3), ntris = int(tris.size() / 3);
    float bmin[3], bmax[3];
    rcCalcBounds(verts.data(), nverts, bmin, bmax);
    const float cs = std::max(0.01f, s.voxelSize), ch = cs * 0.5f;
    // A layer's width and height are stored in single bytes, hence the upper bound of 255.
    const int ts = std::clamp(s.tileSize, 16, 255);
    // Distances become whole cells, rounded to the cautious side: height and radius up, climb
    // down. With voxel size 0.25, ch is 0.125; a height of 2 gives 16 cells, a climb of 0.4 gives
    // 3 (from 3.2), and a radius of 0.6 gives 3 (from 2.4).
    const int walkableHeight = int(std::ceil(s.agentHeight / ch));
    const int walkableClimb = int(std::floor(s.agentClimb / ch));
    const int walkableRadius = int(std::ceil(s.agentRadius / cs));
    // Tiles are voxelised with this many extra cells on each side, so that erosion by the agent's
    // radius sees the neighbouring ground. Without it a tile seam would be eroded like an outer
    // edge.
    const int border = walkableRadius + 3;
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, cs, &gw, &gh);
    // Rounded up so that a partly covered tile counts: 100 cells in tiles of 48 make 3.
    const int tw = (gw + ts - 1) / ts, th = (gh + ts - 1) / ts;

    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, bmin);
    tcp.cs = cs;
    tcp.ch = ch;
    tcp.width = ts;
    tcp.height = ts;
    // The tile cache takes the agent's sizes in world units; the cell counts above are for the
    // Recast calls.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentClimb;
    tcp.maxSimplificationError = 1.3f;
    tcp.maxTiles = tw * th * kLayersPerTile;
    tcp.maxObstacles = kMaxObstacles;
    cache.reset(dtAllocTileCache());
    if (dtStatusFailed(cache->init(&tcp, &alloc, &compressor, &process))) return false;

    // A 32-bit polygon reference is shared by tile bits, polygon bits and a salt. Giving tiles and
    // polygons 22 together leaves the 10 salt bits Detour insists on. For 3 by 3 tiles, 36 layers
    // need 6 bits: 64 tiles with room for 65536 polygons each.
    int tileBits = 1;
    while ((1 << tileBits) < tw * th * kLayersPerTile && tileBits < 14) ++tileBits;
    dtNavMeshParams nmp{};
    dtVcopy(nmp.orig, bmin);
    nmp.tileWidth = float(ts) * cs;
    nmp.tileHeight = float(ts) * cs;
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << (22 - tileBits);
    mesh.reset(dtAllocNavMesh());
    if (dtStatusFailed(mesh->init(&nmp))) return false;
    query.reset(dtAllocNavMeshQuery());
    if (dtStatusFailed(query->init(mesh.get(), 4096))) return false;

    rcContext ctx(false);
    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            // The tile's square grown by the border. With ts 48, border 6 and cells of 0.25, tile
            // 0 reaches from 1.5 before the origin to 13.5 past it. Height is not divided: a tile
            // spans the full range.
            float tbmin[3] = {bmin[0] + float(tx * ts - border) * cs, bmin[1], bmin[2] + float(ty * ts - border) * cs};
            float tbmax[3] = {bmin[0] + float((tx + 1) * ts + border) * cs, bmax[1], bmin[2] + float((ty + 1) * ts + border) * cs};
            tileTris.clear();
            tileAreas.clear();
            for (int t = 0; t < ntris; ++t) {
                float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
                for (int k = 0; k < 3; ++k) {
                    const float* v = &verts[size_t(tris[size_t(t * 3 + k)]) * 3];
                    lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
                    lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
                }
                // A rough test on the triangle's x and z box. It may keep a triangle that misses
                // the tile, which costs a little time, but it drops none that touch it. Triangles
                // on several tiles are kept whole in each; rasterising clips them.
                if (hi[0] < tbmin[0] || lo[0] > tbmax[0] || hi[1] < tbmin[2] || lo[1] > tbmax[2]) continue;
                tileTris.insert(tileTris.end(), &tris[size_t(t * 3)], &tris[size_t(t * 3 + 3)]);
                // One area per kept triangle, in the order of tileTris; the count of areas is used
                // as the triangle count below.
                tileAreas.push_back(triAreas[size_t(t)]);
            }
            if (tileTris.empty()) continue;
            const int nt = int(tileAreas.size());
            // Steep triangles are not walkable whatever their area.
            std::vector<unsigned char> walkable(size_t(nt), 0);
            rcMarkWalkableTriangles(&ctx, s.agentSlope, verts.data(), nverts, tileTris.data(), nt, walkable.data());
            // Recast marks gentle enough slopes with its own walkable code and leaves the steep
            // ones 0. Only the marked ones take their surface's area, so the 0 survives.
            for (int t = 0; t < nt; ++t)
                if (walkable[size_t(t)]) walkable[size_t(t)] = tileAreas[size_t(t)];

            // The three work objects are freed after the layers are stored, whether the steps
            // succeed or not. Keep early exits out of the stretch between, or they leak.
            rcHeightfield* solid = rcAllocHeightfield();
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
            const int size = ts + border * 2;
            bool ok = rcCreateHeightfield(&ctx, *solid, size, size, tbmin, tbmax, cs, ch) &&
                      rcRasterizeTriangles(&ctx, verts.data(), nverts, tileTris.data(), walkable.data(), nt, *solid, walkableClimb);
            if (ok) {
                // The low obstacle filter comes first because it can mark spans walkable again,
                // which would undo the ledge filter's work. The last one removes spans without
                // headroom for the agent.
                rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
                rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
                rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);
                ok = rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf) &&
                     rcErodeWalkableArea(&ctx, walkableRadius, *chf) &&
                     rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset);
            }
            // Layers beyond kLayersPerTile are left out, since cache and mesh were sized for that
            // many per tile. After a failed step the loop does not run at all.
            for (int i = 0; ok && i < std::min(lset->nlayers, kLayersPerTile); ++i) {
                const rcHeightfieldLayer& layer = lset->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                header.ty = ty;
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                header.width = (unsigned char)layer.width;
                header.height = (unsigned char)layer.height;
                header.minx = (unsigned char)layer.minx;
                header.maxx = (unsigned char)layer.maxx;
                header.miny = (unsigned char)layer.miny;
                header.maxy = (unsigned char)layer.maxy;
                header.hmin = (unsigned short)layer.hmin;
                header.hmax = (unsigned short)layer.hmax;
                unsigned char* data = nullptr;
                int dataSize = 0;
                // The layer's data is allocated by this call. With the free-data flag a successful
                // addTile passes its ownership to the cache; after a failed one it is still ours
                // and is freed here.
                if (dtStatusSucceed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize)))
                    if (dtStatusFailed(cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) dtFree(data);
            }
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(chf);
            rcFreeHeightfieldLayerSet(lset);
            if (!ok) Log::Warning("[NavMesh] a tile of the walkable geometry could not be built");
            // Makes mesh tiles from the layers just stored, calling AreaFlags::process for each.
            // The links must therefore be in place before Build starts.
            cache->buildNavMeshTilesAt(tx, ty, mesh.get());
        }
    }
    return true;
}

// ---- the world service ----

NavMeshWorld::NavMeshWorld() : m_impl(std::make_unique<Impl>()) {
    // Reserves slot 0 for all areas before any agent can ask for a slot; FilterSlot falls back on
    // it.
    m_impl->filterMasks[0] = NavMesh::AllAreas;
    m_impl->filterCount = 1;
    m_hook = World::Current().AddHook(FramePhase::Navigation, [this] { Step(World::Current().time().deltaTime); });
}

// The crowd and cache go with the service, but components may live on. Clearing their indices and
// references makes them read as unplaced, so they do not reach for what is gone.
NavMeshWorld::~NavMeshWorld() {
    for (NavMeshAgent* a : m_agents) a->m_crowdIndex = -1;
    for (NavMeshObstacle* o : m_obstacles) {
        o->m_ref = 0;
        o->m_posts.clear();
    }
}

size_t NavMeshWorld::agentCount() const { return m_agents.size(); }

bool NavMeshWorld::hasMesh() {
    EnsureBuilt();
    return m_impl->mesh != nullptr;
}

// The rebuild comes first because it makes new tiles and applies the cuts itself; pending cuts are
// then left only where no rebuild was due.
void NavMeshWorld::EnsureBuilt() {
    if (m_dirty) Rebuild();
    if (m_impl->cutsPending) FlushCuts();
}

void NavMeshWorld::FlushCuts() {
    m_impl->cutsPending = false;
    if (!m_impl->cache) return;
    bool upToDate = false;
    m_impl->CorridorsChanged();
    // The cache rebuilds at most one tile per call, so it is called until it reports being up to
    // date, with 1000 calls as the limit. The time step of 0 plays no part.
    for (int i = 0; i < 1000 && !upToDate; ++i) m_impl->cache->update(0, m_impl->mesh.get(), &upToDate);
}

void NavMeshWorld::AddSurface(NavMeshSurface* s) {
    // A surface enabled twice stays listed once, but the mesh is marked for rebuilding either way.
    if (std::find(m_surfaces.begin(), m_surfaces.end(), s) == m_surfaces.end()) m_surfaces.push_back(s);
    m_dirty = true;
}

void NavMeshWorld::RemoveSurface(NavMeshSurface* s) {
    std::erase(m_surfaces, s);
    m_dirty = true;
}

// Throws away all Detour state and builds it again from the listed surfaces. Agents keep their
// destination and path flag through this, so PlaceAgent can ask for their paths again on the new
// mesh. Without any triangles the world is left with no mesh and no crowd, and queries fail.
void NavMeshWorld::Rebuild() {
    m_dirty = false;
    m_impl->CorridorsChanged();
    for (NavMeshAgent* a : m_agents) UnplaceAgent(*a);
    // The cache and the crowd are both about to be freed, so references and post indices are
    // simply forgotten instead of being removed one by one.
    for (NavMeshObstacle* o : m_obstacles) {
        o->m_ref = 0;
        o->m_posts.clear();
    }
    m_impl->process.ClearLinks();
    // Crowd and query point into the mesh, so they are released before it.
    m_impl->crowd.reset();
    m_impl->query.reset();
    m_impl->mesh.reset();
    m_impl->cache.reset();

    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    bool haveSettings = false;
    for (NavMeshSurface* s : m_surfaces) {
        // Areas double as bit numbers in masks and flags, hence the range 0 to 15. A skipped
        // surface adds neither its polygons nor its links nor its settings.
        if (s->area == NavMesh::NotWalkableArea || s->area < 0 || s->area > 15) continue;
        // One mesh has one agent size: the first usable surface in the list decides the settings,
        // and those of later surfaces are not read.
        if (!haveSettings) {
            m_impl->settings = s->settings;
            haveSettings = true;
        }
        const glm::mat4& m = s->transform()->localToWorldMatrix();
        // Polygon indices count within their own surface, while all surfaces share one vertex
        // list. After a first surface of 4 vertices, index 2 of the second becomes 6.
        int base = int(verts.size() / 3);
        for (const glm::vec3& v : s->vertices) {
            glm::vec3 w = glm::vec3(m * glm::vec4(v, 1.0f));
            verts.insert(verts.end(), {w.x, w.y, w.z});
        }
        for (const auto& poly : s->polygons) {
            bool valid = poly.size() >= 3 && std::all_of(poly.begin(), poly.end(), [&](int i) { return i >= 0 && size_t(i) < s->vertices.size(); });
            if (!valid) {
                Log::Warning("[NavMeshSurface] " + s->gameObject()->name() + ": a polygon with bad vertex indices is left out");
                continue;
            }
            // A quad 0, 1, 2, 3 gives the triangles (0,1,2) and (0,2,3). A polygon that is not
            // convex would get triangles outside its outline.
            for (size_t k = 1; k + 1 < poly.size(); ++k) {  // convex: a fan
                int a = base + poly[0], b = base + poly[k], c = base + poly[k + 1];
                // Walkable geometry is walked from above whichever way its polygons wind.
                auto at = [&](int i) { return glm::vec3(verts[size_t(i) * 3], verts[size_t(i) * 3 + 1], verts[size_t(i) * 3 + 2]); };
                // Recast takes a triangle as walkable only if its normal points up. For a (0,0,0),
                // b (1,0,0), c (0,0,1) the y of the cross product is -1, so b and c change places
                // and it becomes 1.
                if (glm::cross(at(b) - at(a), at(c) - at(a)).y < 0) std::swap(b, c);
                tris.insert(tris.end(), {a, b, c});
                areas.push_back(AreaCode(s->area));
            }
        }
        for (const NavMeshLink& link : s->offMeshLinks) {
            if (link.area < 0 || link.area > 15 || link.area == NavMesh::NotWalkableArea) {
                Log::Warning("[NavMeshSurface] " + s->gameObject()->name() + ": an off-mesh link of area " + std::to_string(link.area) +
                             " is left out");
                continue;
            }
            m_impl->process.AddLink(glm::vec3(m * glm::vec4(link.start, 1.0f)), glm::vec3(m * glm::vec4(link.end, 1.0f)),
                                    m_impl->settings.agentRadius, link.area, link.bidirectional);
        }
    }
    if (tris.empty()) return;
    if (!m_impl->Build(verts, tris, areas)) {
        Log::Error("[NavMesh] the navigation mesh could not be built");
        m_impl->mesh.reset();
        m_impl->query.reset();
        m_impl->cache.reset();
        return;
    }
    // A capacity the crowd has grown to is kept across rebuilds, with 64 as the least.
    m_impl->InitCrowd(std::max(64, m_impl->crowdCapacity));
    // Obstacles go in before the agents, and their cuts are applied in between, so that agents are
    // snapped to ground that is still there after carving.
    for (NavMeshObstacle* o : m_obstacles) PlaceObstacle(*o);
    FlushCuts();
    for (NavMeshAgent* a : m_agents) PlaceAgent(*a);
}

bool NavMeshWorld::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit();
    // The negated comparison turns away NaN as well as zero and negative distances. Asking hasMesh
    // last means a call refused earlier does not trigger a build.
    if (failSamplePosition || !(maxDistance > 0) || !hasMesh()) return false;
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    glm::vec3 nearest;
    dtPolyRef ref = m_impl->Nearest(source, ext, areaMask, nearest);
    if (!ref) return false;
    float d = glm::length(nearest - source);
    // The search covers a box, whose corners lie further off than maxDistance. With a distance of
    // 1, a point found at (0.9, 0, 0.9) from the source is about 1.27 away and is refused here.
    if (d > maxDistance) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    m_impl->mesh->getTileAndPolyByRef(ref, &tile, &poly);
    hit.position = nearest;
    hit.normal = glm::vec3(0, 1, 0);
    hit.distance = d;
    // The bit of the one area found, not the mask asked for.
    hit.mask = poly ? (1 << AreaOfCode(poly->getArea())) : 0;
    hit.hit = true;
    return true;
}

// Returns true for partial paths too, so callers have to look at the status. On failure the path
// is left empty and invalid, whatever it held before.
bool NavMeshWorld::CalculatePath(const glm::vec3& source, const glm::vec3& target, int areaMask, NavMeshPath& path) {
    path.m_corners.clear();
    path.m_status = NavMeshPathStatus::PathInvalid;
    if (!hasMesh()) return false;
    glm::vec3 start, end;
    dtPolyRef startRef = m_impl->Nearest(source, kPlaceExtents, areaMask, start);
    dtPolyRef endRef = m_impl->Nearest(target, kTargetExtents, areaMask, end);
    if (!startRef || !endRef) return false;
    dtQueryFilter f = m_impl->Filter(areaMask);
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    m_impl->query->findPath(startRef, endRef, &start.x, &end.x, &f, polys, &npolys, kMaxPathPolys);
    if (npolys == 0) return false;
    // Detour hands back the way to the closest polygon it reached when the target cannot be
    // reached, or a shortened list when kMaxPathPolys is too few. In both cases the last polygon
    // is not the target's, and the end moves to the nearest point on the polygon reached.
    bool complete = polys[npolys - 1] == endRef;
    if (!complete) {
        float closest[3];
        m_impl->query->closestPointOnPoly(polys[npolys - 1], &end.x, closest, nullptr);
        end = V(closest);
    }
    float straight[kMaxCorners * 3];
    int n = 0;
    m_impl->query->findStraightPath(&start.x, &end.x, polys, npolys, straight, nullptr, nullptr, &n, kMaxCorners, 0);
    for (int i = 0; i < n; ++i) path.m_corners.push_back(V(straight + i * 3));
    path.m_status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

// ---- agents ----

void NavMeshWorld::AddAgent(NavMeshAgent* a) {
    if (std::find(m_agents.begin(), m_agents.end(), a) == m_agents.end()) m_agents.push_back(a);
    // If this rebuilds the mesh, the agent, already listed, is placed on the way, and the call
    // below finds its index set and does nothing.
    EnsureBuilt();
    PlaceAgent(*a);
}

void NavMeshWorld::RemoveAgent(NavMeshAgent* a) {
    UnplaceAgent(*a);
    std::erase(m_agents, a);
}

void NavMeshWorld::PlaceAgent(NavMeshAgent& a) {
    if (a.m_crowdIndex >= 0 || !m_impl->crowd) return;
    // The transform sits m_baseOffset above the mesh. It is taken off here for the search and
    // added again when positions are written back.
    glm::vec3 at = a.transform()->position() - glm::vec3(0, a.m_baseOffset, 0);
    glm::vec3 onMesh;
    if (!m_impl->Nearest(at, kPlaceExtents, a.m_areaMask, onMesh)) {
        Log::Warning("[NavMeshAgent] " + a.gameObject()->name() + ": failed to create agent because it is not close enough to the NavMesh");
        return;
    }
    // May replace the crowd, so it has to come before addAgent. This agent has no index yet and is
    // not among those put back.
    ReserveCrowd(1);
    dtCrowdAgentParams p{};
    p.radius = a.m_radius;
    p.height = a.m_height;
    p.maxAcceleration = a.m_acceleration;
    p.maxSpeed = a.m_speed;
    p.collisionQueryRange = std::max(2.0f, a.m_radius * 12.0f);
    p.pathOptimizationRange = std::max(10.0f, a.m_radius * 30.0f);
    m_impl->CorridorsChanged();
    a.m_crowdIndex = m_impl->crowd->addAgent(&onMesh.x, &p);
    if (a.m_crowdIndex < 0) {
        Log::Error("[NavMeshAgent] " + a.gameObject()->name() + ": the crowd refused the agent");
        return;
    }
    ApplyParams(a);
    // Infinity means that no position has been written yet. Step then does not take the distance
    // between the transform and the mesh point for a move from outside.
    a.m_writtenPosition = glm::vec3(std::numeric_limits<float>::infinity());
    // The path flag is still set when an agent is put back after a rebuild or a grown crowd. The
    // path to its old destination is asked for again, and given up if the new mesh has nothing
    // near it.
    if (a.m_hasPath && !RequestPath(a)) a.m_hasPath = false;
}

// Makes room for n more crowd entries, with agents and obstacle posts both counting. When the
// crowd must grow, indices change for everyone. It needs an existing crowd: the doubling below
// would not end from a capacity of 0.
void NavMeshWorld::ReserveCrowd(int n) {
    int used = 0;
    for (NavMeshAgent* a : m_agents) used += a->m_crowdIndex >= 0;
    for (NavMeshObstacle* o : m_obstacles) used += int(o->m_posts.size());
    if (used + n <= m_impl->crowdCapacity) return;
    // Everyone is taken out and put back where they stand.
    std::vector<NavMeshAgent*> placed;
    for (NavMeshAgent* a : m_agents)
        if (a->m_crowdIndex >= 0) placed.push_back(a);
    std::vector<NavMeshObstacle*> posted;
    for (NavMeshObstacle* o : m_obstacles)
        if (!o->m_posts.empty()) posted.push_back(o);
    for (NavMeshAgent* a : placed) UnplaceAgent(*a);
    for (NavMeshObstacle* o : posted) Unpost(*o);
    // With 64 places used and 3 more wanted, 67 do not fit and the capacity becomes 128.
    int capacity = m_impl->crowdCapacity;
    while (capacity < used + n) capacity *= 2;
    m_impl->InitCrowd(capacity);
    // Post and PlaceAgent call this method again, but the new capacity has room for all of them,
    // so the inner calls return early.
    for (NavMeshObstacle* o : posted) Post(*o);
    for (NavMeshAgent* a : placed) PlaceAgent(*a);
}

void NavMeshWorld::UnplaceAgent(NavMeshAgent& a) {
    if (a.m_crowdIndex >= 0 && m_impl->crowd) {
        m_impl->crowd->removeAgent(a.m_crowdIndex);
        m_impl->CorridorsChanged();
    }
    a.m_crowdIndex = -1;
}

void NavMeshWorld::ApplyParams(NavMeshAgent& a) {
    if (a.m_crowdIndex < 0) return;
    dtCrowdAgent* ag = m_impl->crowd->getEditableAgent(a.m_crowdIndex);
    // Starting from the parameters the crowd holds keeps the fields that are not set here.
    dtCrowdAgentParams p = ag->params;
    p.radius = a.m_radius;
    p.height = a.m_height;
    p.maxAcceleration = a.m_acceleration;
    p.collisionQueryRange = std::max(2.0f, a.m_radius * 12.0f);
    p.pathOptimizationRange = std::max(10.0f, a.m_radius * 30.0f);
    p.separationWeight = 0;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    int quality = int(a.m_avoidance);
    if (quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    // Avoidance 0 leaves the flag off. Types 1 to 4 choose the parameter slots 0 to 3 filled in
    // InitCrowd.
    p.obstacleAvoidanceType = (unsigned char)std::clamp(quality - 1, 0, 3);
    p.queryFilterType = (unsigned char)m_impl->FilterSlot(a.m_areaMask);
    // Speed: 0 while stopped or inside the stopping distance; with braking, no faster than lets
    // the agent halt at the stopping distance.
    float speed = a.m_speed;
    if (a.m_stopped || !a.m_hasPath) {
        speed = a.m_stopped ? 0.0f : speed;
    } else if (a.m_stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        // The speed from which the agent can just halt in the distance left is sqrt(2 *
        // acceleration * left). With acceleration 8 and 1 left it is 4, so a top speed of 3.5
        // still holds; with 0.25 left it is 2. Nothing left gives 0, which also keeps the root
        // from a negative value.
        float left = m_impl->Remaining(a.m_crowdIndex) - a.m_stoppingDistance;
        a.m_braking = left <= 0;
        if (a.m_braking)
            speed = 0;
        else if (a.autoBraking)
            speed = std::min(speed, std::sqrt(2.0f * a.m_acceleration * left));
    }
    p.maxSpeed = speed;
    m_impl->crowd->updateAgentParameters(a.m_crowdIndex, &p);
}

// Asks the crowd for a path to m_destination, which is replaced by the nearest mesh point. The
// agent must be placed. The search runs during later crowd updates, so true means accepted, not
// found. If no mesh lies near the target, nothing is changed.
bool NavMeshWorld::RequestPath(NavMeshAgent& a) {
    glm::vec3 target;
    dtPolyRef ref = m_impl->Nearest(a.m_destination, kTargetExtents, a.m_areaMask, target);
    if (!ref) return false;
    a.m_destination = target;
    a.m_braking = false;
    a.m_pathStatus = NavMeshPathStatus::PathInvalid;
    m_impl->CorridorsChanged();
    return m_impl->crowd->requestMoveTarget(a.m_crowdIndex, ref, &target.x);
}

void NavMeshWorld::Step(float dt) {
    EnsureBuilt();
    if (!m_impl->crowd) return;
    // Obstacles come before the agents, so that moved agents are snapped to the mesh as it is cut
    // for this step.
    SyncObstacles();
    for (NavMeshAgent* a : m_agents) {
        if (a->m_crowdIndex < 0) continue;
        dtCrowdAgent* ag = m_impl->crowd->getEditableAgent(a->m_crowdIndex);
        // Someone moved the object: the agent goes where it now stands and keeps its path. Only
        // the place is read: the rest of the pose the last step wrote is not worked out for this.
        glm::vec3 at = a->transform()->PositionOnly();
        if (a->updatePosition && a->m_writtenPosition.x != std::numeric_limits<float>::infinity() &&
            glm::length(at - a->m_writtenPosition) > 1e-4f) {
            glm::vec3 onMesh;
            dtPolyRef ref = m_impl->Nearest(at - glm::vec3(0, a->m_baseOffset, 0), kPlaceExtents, a->m_areaMask, onMesh);
            if (ref) {
                // Corridor and position have to move together, since the corridor starts at the
                // agent's polygon. The reset cuts it down to that one polygon, so a wanted path
                // has to be requested afresh.
                ag->corridor.reset(ref, &onMesh.x);
                m_impl->CorridorsChanged();
                dtVcopy(ag->npos, &onMesh.x);
                dtVset(ag->vel, 0, 0, 0);
                if (a->m_hasPath) RequestPath(*a);
            }
        }
        ApplyParams(*a);
    }
    // With a time step of 0 the crowd stands still, but the loop below still runs and brings
    // transforms in line with the crowd's positions.
    if (dt > 0) {
        m_impl->crowd->update(dt, nullptr);
        m_impl->CorridorsChanged();
    }
    for (size_t i = 0; i < m_agents.size(); ++i)
        if (m_agents[i]->m_crowdIndex >= 0) FinishAgentStep(*m_agents[i], dt);
}

void NavMeshWorld::FinishAgentStep(NavMeshAgent& a, float dt) {
    const dtCrowdAgent* ag = m_impl->crowd->getAgent(a.m_crowdIndex);
    if (a.m_hasPath) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a.m_hasPath = false;
            a.m_pathStatus = NavMeshPathStatus::PathInvalid;
        } else if (a.m_stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            a.m_pathStatus = ag->partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
        }
    }
    Transform* t = a.transform();
    if (a.updatePosition) {
        // An agent standing still leaves its transform untouched (its has-changed flag stays clear).
        glm::vec3 p = V(ag->npos) + glm::vec3(0, a.m_baseOffset, 0);
        if (p != a.m_writtenPosition) t->SetPosition(p);
        // Remembered so that the next Step can tell its own writing from a move made by someone
        // else.
        a.m_writtenPosition = p;
    }
    glm::vec3 v = V(ag->vel);
    // Heights are dropped so that agents on slopes turn about the vertical only. Speeds of 0.01 or
    // less do not turn the agent, as they give no dependable direction.
    v.y = 0;
    if (a.updateRotation && dt > 0 && glm::length(v) > 0.01f) {
        glm::quat want = Quaternions::LookRotation(v);
        // The angular speed is in degrees per second: 120 over a step of 0.02 turns the agent by
        // at most 2.4 degrees.
        t->SetRotation(Quaternions::RotateTowards(t->rotation(), want, a.m_angularSpeed * dt));
    }
}

// ---- obstacles ----

void NavMeshWorld::AddObstacle(NavMeshObstacle* o) {
    if (std::find(m_obstacles.begin(), m_obstacles.end(), o) == m_obstacles.end()) m_obstacles.push_back(o);
    // Without a mesh this does nothing; the obstacle is listed, and Rebuild places it.
    PlaceObstacle(*o);
}

void NavMeshWorld::RemoveObstacle(NavMeshObstacle* o) {
    UnplaceObstacle(*o);
    std::erase(m_obstacles, o);
}

void NavMeshWorld::PlaceObstacle(NavMeshObstacle& o) {
    if (o.m_carving)
        Carve(o);
    else
        Post(o);
}

// Undoes both kinds, whatever m_carving says: SetCarving changes the flag before the obstacle is
// taken out, so the flag may no longer match how it was placed.
void NavMeshWorld::UnplaceObstacle(NavMeshObstacle& o) {
    Uncarve(o);
    Unpost(o);
}

void NavMeshWorld::Carve(NavMeshObstacle& o) {
    // A non-zero reference means the cut is already in, so a second call does not carve twice.
    if (!m_impl->cache || o.m_ref) return;
    Transform* t = o.transform();
    const glm::vec3& scale = t->lossyScale();
    glm::vec3 center = t->TransformPoint(o.center);
    float grow = m_impl->settings.agentRadius;  // the cut keeps agents' centres a radius away
    dtObstacleRef ref = 0;
    dtStatus status;
    if (o.shape == NavMeshObstacleShape::Box) {
        // Box cuts are given by centre and half size. A size of (2, 1, 2) at scale 1 with an agent
        // radius of 0.5 gives a half size of (1.5, 0.5, 1.5). The cut turns about the vertical
        // only, so any tilt of the object is not followed.
        glm::vec3 half = glm::abs(o.size * scale) * 0.5f + glm::vec3(grow, 0, grow);
        float yaw = Quaternions::ToEuler(t->rotation()).y * Mathf::Deg2Rad;
        status = m_impl->cache->addBoxObstacle(&center.x, &half.x, yaw, &ref);
    } else {
        float r = std::fabs(o.radius) * std::max(std::fabs(scale.x), std::fabs(scale.z)) + grow;
        float h = std::fabs(o.height * scale.y);
        // Cylinder cuts are placed by the middle of their base, so half the height comes off the
        // centre.
        glm::vec3 bottom = center - glm::vec3(0, h * 0.5f, 0);
        status = m_impl->cache->addObstacle(&bottom.x, r, h, &ref);
    }
    if (dtStatusFailed(status)) {
        Log::Warning("[NavMeshObstacle] " + o.gameObject()->name() + ": the navigation mesh takes no more carving obstacles");
        return;
    }
    o.m_ref = ref;
    o.m_placedPose = t->localToWorldMatrix();
    // The cache only queues the cut; FlushCuts rebuilds the tiles it touches.
    m_impl->cutsPending = true;
}

// The crowd steers round circles only: a box's footprint is covered by a row of them along its
// longer side. Each is an agent that stays without a state, so the crowd never moves it, while
// the others see it among their neighbours, avoid it and are pushed off it.
void NavMeshWorld::Post(NavMeshObstacle& o) {
    if (!m_impl->crowd || !o.m_posts.empty()) return;
    Transform* t = o.transform();
    o.m_placedPose = t->localToWorldMatrix();
    const glm::vec3 scale = glm::abs(t->lossyScale());
    const glm::vec3 center = t->TransformPoint(o.center);
    std::vector<glm::vec3> at;
    float radius, height;
    if (o.shape == NavMeshObstacleShape::Box) {
        const glm::vec3 half = glm::abs(o.size) * scale * 0.5f;
        const bool alongX = half.x >= half.z;
        const float across = std::min(half.x, half.z), along = std::max(half.x, half.z);
        // For half sizes 3 by 1 there are 3 circles, 2 apart, at -2, 0 and 2 along the axis, each
        // with radius sqrt(1 + 1), about 1.41. That radius reaches the corners of a circle's share
        // of the box. Thin walls stop at 8 wider circles: half sizes 5 by 0.1 give a step of 1.25
        // and a radius of about 0.63.
        const int n = std::clamp(int(std::ceil(along / std::max(across, 1e-3f))), 1, kMaxPostsPerObstacle);
        const float step = 2.0f * along / float(n);
        radius = std::sqrt(across * across + step * step * 0.25f);
        height = 2.0f * half.y;
        glm::vec3 axis = t->rotation() * (alongX ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1));
        // The row is laid out level even for a tilted box. If the long side points straight up,
        // nothing is left of the axis, and x stands in for it.
        axis.y = 0;
        axis = glm::length(axis) > 1e-4f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
        for (int i = 0; i < n; ++i) at.push_back(center + axis * (step * (float(i) + 0.5f) - along));
    } else {
        radius = std::fabs(o.radius) * std::max(scale.x, scale.z);
        height = std::fabs(o.height) * scale.y;
        at.push_back(center);
    }
    if (radius <= 0) return;
    // Must come before the first addAgent, as it may replace the crowd. This obstacle has no posts
    // yet, so it is not put back a second time.
    ReserveCrowd(int(at.size()));
    const float extents[3] = {radius, height * 0.5f + kPlaceExtents[1], radius};
    for (const glm::vec3& p : at) {
        glm::vec3 onMesh;
        // A circle with no mesh in reach is left out, since agents cannot come near it there; the
        // rest of the row still goes in.
        if (!m_impl->Nearest(p, extents, NavMesh::AllAreas, onMesh)) continue;
        dtCrowdAgentParams params{};
        params.radius = radius;
        params.height = std::max(height, 0.01f);
        int idx = m_impl->crowd->addAgent(&onMesh.x, &params);
        if (idx < 0) {
            Log::Warning("[NavMeshObstacle] " + o.gameObject()->name() + ": the crowd refused the obstacle");
            break;
        }
        // Set after addAgent, which gives the state itself. The slot stays taken until Unpost
        // removes it.
        m_impl->crowd->getEditableAgent(idx)->state = DT_CROWDAGENT_STATE_INVALID;
        o.m_posts.push_back(idx);
    }
}

void NavMeshWorld::Unpost(NavMeshObstacle& o) {
    if (m_impl->crowd)
        for (int idx : o.m_posts) m_impl->crowd->removeAgent(idx);
    o.m_posts.clear();
}

void NavMeshWorld::Uncarve(NavMeshObstacle& o) {
    if (o.m_ref && m_impl->cache) {
        m_impl->cache->removeObstacle(o.m_ref);
        m_impl->cutsPending = true;
    }
    o.m_ref = 0;
}

void NavMeshWorld::SyncObstacles() {
    // When no pose has changed since the last look, the matrices need not be compared at all.
    if (Transform::poseStamp() != m_impl->obstacleStamp) {
        m_impl->obstacleStamp = Transform::poseStamp();
        for (NavMeshObstacle* o : m_obstacles)
            if (o->transform()->localToWorldMatrix() != o->m_placedPose) {
                UnplaceObstacle(*o);
                PlaceObstacle(*o);
            }
    }
    // A moved carving obstacle queues a removal and a new cut. Flushing once after the loop
    // applies the changes of all obstacles together.
    if (m_impl->cutsPending) FlushCuts();
}

// ---- NavMesh, NavMeshPath ----

bool NavMesh::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    return Nav().SamplePosition(source, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(const glm::vec3& source, const glm::vec3& target, int areaMask, NavMeshPath& path) {
    return Nav().CalculatePath(source, target, areaMask, path);
}

// The numbers are areas, not masks: Jump is 2 and its mask bit is 4. Names must match exactly, and
// -1 must not be used as a shift.
int NavMesh::GetAreaFromName(std::string_view name) {
    if (name == "Walkable") return 0;
    if (name == "Not Walkable") return 1;
    if (name == "Jump") return 2;
    return -1;
}

int NavMeshPath::GetCornersNonAlloc(glm::vec3* buffer, int size) const {
    // Copies no more than fits and returns the number copied; a negative size copies nothing and
    // gives 0.
    int n = std::min(size, int(m_corners.size()));
    for (int i = 0; i < n; ++i) buffer[i] = m_corners[size_t(i)];
    return std::max(0, n);
}

void NavMeshPath::ClearCorners() {
    m_corners.clear();
    m_status = NavMeshPathStatus::PathInvalid;
}

// ---- surface ----

void NavMeshSurface::OnEnable() { Nav().AddSurface(this); }
void NavMeshSurface::OnDisable() { Nav().RemoveSurface(this); }

void NavMeshSurface::Rebuild() {
    if (isActiveAndEnabled()) Nav().SurfacesChanged();
}

// Fields that are absent keep their present values, and a list that is present replaces the old
// one whole. A polygon entry that is not an array of numbers makes the JSON library throw.
void NavMeshSurface::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("vertices"); it != f.end() && it->is_array()) {
        vertices.clear();
        for (const auto& v : *it) vertices.push_back(ReadVec3(v, glm::vec3(0.0f)));
    }
    if (auto it = f.find("polygons"); it != f.end() && it->is_array()) {
        polygons.clear();
        for (const auto& p : *it) polygons.push_back(p.get<std::vector<int>>());
    }
    area = f.value("area", area);
    if (auto it = f.find("offMeshLinks"); it != f.end() && it->is_array()) {
        std::vector<NavMeshLink> links;
        for (const auto& l : *it) {
            if (!l.is_object()) continue;
            NavMeshLink link;
            link.start = ReadVec3(l.value("start", nlohmann::json()), link.start);
            link.end = ReadVec3(l.value("end", nlohmann::json()), link.end);
            link.bidirectional = l.value("bidirectional", link.bidirectional);
            link.area = l.value("area", link.area);
            links.push_back(link);
        }
        offMeshLinks = std::move(links);
    }
    if (auto it = f.find("settings"); it != f.end() && it->is_object()) {
        settings.agentRadius = it->value("agentRadius", settings.agentRadius);
        settings.agentHeight = it->value("agentHeight", settings.agentHeight);
        settings.agentClimb = it->value("agentClimb", settings.agentClimb);
        settings.agentSlope = it->value("agentSlope", settings.agentSlope);
        settings.voxelSize = it->value("voxelSize", settings.voxelSize);
        settings.tileSize = it->value("tileSize", settings.tileSize);
    }
}

// ---- agent ----

NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Behaviour(o), autoBraking(o.autoBraking), updatePosition(o.updatePosition), updateRotation(o.updateRotation),
      m_speed(o.m_speed), m_acceleration(o.m_acceleration), m_angularSpeed(o.m_angularSpeed), m_radius(o.m_radius),
      m_height(o.m_height), m_baseOffset(o.m_baseOffset), m_stoppingDistance(o.m_stoppingDistance), m_avoidance(o.m_avoidance),
      m_priority(o.m_priority), m_areaMask(o.m_areaMask) {}

// An agent may be destroyed when the world or the service is already gone, so both are looked up
// with a null test. After OnDisable the removal finds nothing left to do.
NavMeshAgent::~NavMeshAgent() {
    if (World* w = World::TryCurrent())
        if (auto* nav = w->FindService<NavMeshWorld>()) nav->RemoveAgent(this);
}

void NavMeshAgent::OnEnable() { Nav().AddAgent(this); }
void NavMeshAgent::OnDisable() {
    Nav().RemoveAgent(this);
    // Cleared so that enabling the agent again does not resume the old path, which PlaceAgent
    // would do with the flag still set.
    m_hasPath = false;
}

// Guards the calls that need a crowd index, and logs the name the caller passes when there is
// none.
bool NavMeshAgent::Usable(const char* what) const {
    if (m_crowdIndex >= 0) return true;
    Log::Error(std::string("\"") + what + "\" can only be called on an active agent that has been placed on a NavMesh.");
    return false;
}

bool NavMeshAgent::isOnNavMesh() const { return m_crowdIndex >= 0; }

// The setters only store the value, with negatives raised to 0; ApplyParams hands it to the crowd
// in the next step.
void NavMeshAgent::SetSpeed(float v) { m_speed = std::max(0.0f, v); }
void NavMeshAgent::SetAcceleration(float v) { m_acceleration = std::max(0.0f, v); }
void NavMeshAgent::SetRadius(float v) { m_radius = std::max(0.0f, v); }
void NavMeshAgent::SetHeight(float v) { m_height = std::max(0.0f, v); }
void NavMeshAgent::SetObstacleAvoidanceType(ObstacleAvoidanceType t) { m_avoidance = t; }
void NavMeshAgent::SetAreaMask(int mask) { m_areaMask = mask; }

void NavMeshAgent::SetStoppingDistance(float v) {
    if (!isActiveAndEnabled()) return;
    m_stoppingDistance = std::max(0.0f, v);
}

// An unplaced agent reports infinity, and one without a path reports its own position.
glm::vec3 NavMeshAgent::destination() const {
    if (m_crowdIndex < 0) return glm::vec3(std::numeric_limits<float>::infinity());
    return m_hasPath ? m_destination : nextPosition();
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    if (!Usable("SetDestination")) return false;
    NavMeshWorld& nav = Nav();
    if (nav.failSetDestination) return false;
    glm::vec3 saved = m_destination;
    // RequestPath reads the target from m_destination and overwrites it, so the old value is saved
    // to be put back on failure. When no mesh lies near the target, the agent goes on along its
    // old path.
    m_destination = target;
    if (!nav.RequestPath(*this)) {
        m_destination = saved;
        return false;
    }
    m_hasPath = true;
    return true;
}

bool NavMeshAgent::pathPending() const {
    if (m_crowdIndex < 0 || !m_hasPath) return false;
    const dtCrowdAgent* ag = Nav().m_impl->crowd->getAgent(m_crowdIndex);
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavMeshAgent::remainingDistance() const {
    if (!Usable("GetRemainingDistance")) return std::numeric_limits<float>::infinity();
    if (!m_hasPath) return 0.0f;
    // Infinity while the path is being searched keeps a test such as distance <= stopping distance
    // from reading as arrived.
    if (pathPending()) return std::numeric_limits<float>::infinity();
    return Nav().m_impl->Remaining(m_crowdIndex);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    if (!Usable("isStopped")) return;
    // The path is kept; ApplyParams gives a maximum speed of 0 until the flag is cleared again.
    m_stopped = stopped;
}

void NavMeshAgent::ResetPath() {
    if (!Usable("ResetPath")) return;
    Nav().m_impl->crowd->resetMoveTarget(m_crowdIndex);
    Nav().m_impl->CorridorsChanged();
    m_hasPath = false;
    m_braking = false;
    m_pathStatus = NavMeshPathStatus::PathInvalid;
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    if (!isActiveAndEnabled()) return false;
    NavMeshWorld& nav = Nav();
    nav.EnsureBuilt();
    glm::vec3 onMesh;
    // Looked up before anything changes, so a position off the mesh leaves the agent where it was,
    // path included.
    if (!nav.m_impl->Nearest(position, kPlaceExtents, m_areaMask, onMesh)) return false;
    nav.UnplaceAgent(*this);
    // The flag has to be cleared and the transform moved before PlaceAgent, which reads the
    // position from the transform and would ask for the old path again.
    m_hasPath = false;
    m_braking = false;
    transform()->SetPosition(onMesh + glm::vec3(0, m_baseOffset, 0));
    nav.PlaceAgent(*this);
    if (m_crowdIndex < 0) return false;
    m_writtenPosition = transform()->position();
    return true;
}

void NavMeshAgent::Move(const glm::vec3& offset) {
    if (!Usable("Move")) return;
    NavMeshWorld& nav = Nav();
    dtCrowdAgent* ag = nav.m_impl->crowd->getEditableAgent(m_crowdIndex);
    glm::vec3 target = V(ag->npos) + offset;
    // The corridor moves the point along the mesh and stops it at the edges, so the agent may end
    // short of the offset asked for. The position is read back from the corridor to keep the two
    // together.
    ag->corridor.movePosition(&target.x, nav.m_impl->query.get(), nav.m_impl->crowd->getFilter(ag->params.queryFilterType));
    nav.m_impl->CorridorsChanged();
    dtVcopy(ag->npos, ag->corridor.getPos());
    if (updatePosition) {
        transform()->SetPosition(V(ag->npos) + glm::vec3(0, m_baseOffset, 0));
        // Recorded so that the next Step does not take this for a move from outside, which would
        // reset the corridor and request the path again.
        m_writtenPosition = transform()->position();
    }
}

glm::vec3 NavMeshAgent::velocity() const {
    return m_crowdIndex < 0 ? glm::vec3(0.0f) : V(Nav().m_impl->crowd->getAgent(m_crowdIndex)->vel);
}

// The velocity wanted for following the path, before avoidance and the acceleration limit shape
// it; velocity() gives the actual one.
glm::vec3 NavMeshAgent::desiredVelocity() const {
    return m_crowdIndex < 0 ? glm::vec3(0.0f) : V(Nav().m_impl->crowd->getAgent(m_crowdIndex)->dvel);
}

// A placed agent's point lies on the mesh without the base offset, while an unplaced one gives its
// transform's position as it is.
glm::vec3 NavMeshAgent::nextPosition() const {
    return m_crowdIndex < 0 ? transform()->position() : V(Nav().m_impl->crowd->getAgent(m_crowdIndex)->npos);
}

bool NavMeshAgent::CalculatePath(const glm::vec3& target, NavMeshPath& out) const {
    if (!Usable("CalculatePath")) return false;
    return Nav().CalculatePath(nextPosition(), target, m_areaMask, out);
}

NavMeshPath NavMeshAgent::path() const {
    NavMeshPath out;
    if (m_crowdIndex < 0 || !m_hasPath) return out;
    NavMeshWorld& nav = Nav();
    // Corners leaves out the agent's own position, so it goes in first and the list describes the
    // whole way left.
    out.m_corners.push_back(nextPosition());
    for (const glm::vec3& c : nav.m_impl->Corners(m_crowdIndex)) out.m_corners.push_back(c);
    out.m_status = m_pathStatus;
    return out;
}

void NavMeshAgent::Deserialize(const nlohmann::json& f) {
    m_speed = f.value("speed", m_speed);
    m_acceleration = f.value("acceleration", m_acceleration);
    m_angularSpeed = f.value("angularSpeed", m_angularSpeed);
    m_radius = f.value("radius", m_radius);
    m_height = f.value("height", m_height);
    m_baseOffset = f.value("baseOffset", m_baseOffset);
    m_stoppingDistance = f.value("stoppingDistance", m_stoppingDistance);
    // Held to 0 to 4, the range ApplyParams turns into the avoidance flag and a parameter slot.
    m_avoidance = ObstacleAvoidanceType(std::clamp(f.value("obstacleAvoidanceType", int(m_avoidance)), 0, 4));
    m_priority = f.value("avoidancePriority", m_priority);
    m_areaMask = f.value("areaMask", m_areaMask);
    autoBraking = f.value("autoBraking", autoBraking);
    updatePosition = f.value("updatePosition", updatePosition);
    updateRotation = f.value("updateRotation", updateRotation);
}

// ---- obstacle ----

NavMeshObstacle::NavMeshObstacle(const NavMeshObstacle& o)
    : Behaviour(o), shape(o.shape), center(o.center), size(o.size), radius(o.radius), height(o.height), m_carving(o.m_carving) {}

NavMeshObstacle::~NavMeshObstacle() {
    if (World* w = World::TryCurrent())
        if (auto* nav = w->FindService<NavMeshWorld>()) nav->RemoveObstacle(this);
}

void NavMeshObstacle::OnEnable() { Nav().AddObstacle(this); }
void NavMeshObstacle::OnDisable() { Nav().RemoveObstacle(this); }

void NavMeshObstacle::SetCarving(bool carve) {
    if (carve == m_carving) return;
    m_carving = carve;
    Refresh();
}

// SyncObstacles notices changes of pose only. After changing the shape, centre or size of an
// enabled obstacle, call this to have it placed afresh.
void NavMeshObstacle::Refresh() {
    if (!isActiveAndEnabled()) return;
    NavMeshWorld& nav = Nav();
    nav.UnplaceObstacle(*this);
    nav.PlaceObstacle(*this);
}

void NavMeshObstacle::Deserialize(const nlohmann::json& f) {
    shape = NavMeshObstacleShape(std::clamp(f.value("shape", int(shape)), 0, 1));
    if (auto it = f.find("center"); it != f.end()) center = ReadVec3(*it, center);
    if (auto it = f.find("size"); it != f.end()) size = ReadVec3(*it, size);
    radius = f.value("radius", radius);
    height = f.value("height", height);
    m_carving = f.value("carving", m_carving);
}

namespace {
// The variable exists for its initialiser, which registers the three component types under these
// names during static initialisation.
const bool g_navigationTypes = [] {
    ComponentTypes::Register<NavMeshSurface>("NavMeshSurface");
    ComponentTypes::Register<NavMeshAgent>("NavMeshAgent");
    ComponentTypes::Register<NavMeshObstacle>("NavMeshObstacle");
    return true;
}();
}  // namespace

}  // namespace engine
