#pragma once
// The draw-order probe: a diagnostic that follows how a few watched tiles and
// appearances are drawn. One process-wide state, its trace records and the
// tile rectangles seen; every drawing thread updates it under its mutex.
// The least the thing-type drawing needs until the game objects own it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "assets/drawtracecontext.h"

struct DrawProbeRecord
{
    uint64_t sequence = 0;
    uint32_t frameId = 0;
    std::string source;
    ProbePosition position;
    int appearanceId = -1;
    Rect probeRect{0, 0, -1, -1}, srcRect{0, 0, -1, -1}, destRect{0, 0, -1, -1};
    bool submitted = false;
    std::string reason = "-";
    bool opaque = false;
    bool forced = false;
};

struct DrawOrderProbeState
{
    static constexpr size_t MAX_RECORDS = 20000;

    std::mutex mutex; // guards everything below
    bool armed = false;
    ProbePosition armedPosition;
    Rect armedRect{0, 0, -1, -1};
    bool pixelProbeEnabled = false;
    Point pixelProbePoint{-1, -1};
    // The last probed draw of the watched ground.
    bool texturePresent = false;
    Rect srcRect{0, 0, -1, -1}, destRect{0, 0, -1, -1};
    bool srcEmpty = true, destEmpty = true;
    bool submitted = false;
    std::string reason = "-";
    uint32_t textureId = 0;
    float opacity = 1.0f;
    Rect clipRect{0, 0, -1, -1};
    int drawOrder = -1;
    std::vector<DrawProbeRecord> records;
    std::vector<Rect> rects; // tile rectangles seen, at most 64, no repeats
    // Tile rectangles of the armed trace lines logged so far; the map view
    // empties it when it re-arms the trace.
    std::vector<Rect> loggedTileRects;
    uint64_t nextSequence = 0;
};

DrawOrderProbeState& getDrawOrderProbeState();
// Arms the probe (when not armed yet, or for a watched position) and lists
// the rectangle.
void noteDrawOrderProbeRect(const ProbePosition& position, const Rect& rect);
// The same rule on a given state (the process-wide one is armed for good
// after its first call; tests start from a fresh one).
void noteDrawOrderProbeRect(DrawOrderProbeState& state, const ProbePosition& position, const Rect& rect);
std::vector<Rect> getDrawOrderProbeRects();
bool isDrawOrderProbePosition(const ProbePosition& position);
// True for the arming positions and (32345, 32211, 6); elsewhere for the
// watched appearances 2187 and 368.
bool isDrawOrderProbeTransform(const ProbePosition& position, int appearanceId);
// What the calling thread's map parser is doing ("FULLMAP", "MOVE", "UPDATE",
// "ADDTHING", "TRANSFORM", "REMOVE"); "-" until it sets one. The text must
// outlive the thread's use of it (the parsers pass literals).
void setMapUpdateStage(const char* label);
const char* getMapUpdateStage();
// "left,top,width,height empty=0|1".
std::string formatProbeRect(const Rect& rect);
std::atomic<uint32_t>& getThingTypeDrawCounter();
// Appends a record stamped with the next sequence number and the thread's
// frame id and forced flag; nothing once the list is full.
void debugProbeAddRecord(const std::string& source, const ProbePosition& position, int appearanceId,
                         const Rect& probeRect, const Rect& srcRect, const Rect& destRect, bool submitted,
                         const std::string& reason, bool opaque);
