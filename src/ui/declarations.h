#pragma once
// Forward declarations and pointer names of the widget toolkit, and of the
// neighbours its headers mention without needing their definitions.
#include <cstdint>
#include <deque>
#include <vector>
#include <memory>

class UIWidget;
class UILayout;
class UIBoxLayout;
class UIVerticalLayout;
class UIHorizontalLayout;
class UIGridLayout;
class UIAnchor;
class UIAnchorGroup;
class UIAnchorLayout;
class UIManager;

class QVMLNode;
class HtmlNode;
class Texture;
class AnimatedTexture;
class BitmapFont;
class CoordsBuffer;
class PainterShaderProgram;
class DrawPool;
enum class DrawPoolType : uint8_t;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
// A vector: a leaf, most of a tree, then holds no storage, and a pass over
// children reads one contiguous run.
using UIWidgetList = std::vector<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIBoxLayoutPtr = std::shared_ptr<UIBoxLayout>;
using UIVerticalLayoutPtr = std::shared_ptr<UIVerticalLayout>;
using UIHorizontalLayoutPtr = std::shared_ptr<UIHorizontalLayout>;
using UIGridLayoutPtr = std::shared_ptr<UIGridLayout>;
using UIAnchorPtr = std::shared_ptr<UIAnchor>;
using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
using QVMLNodePtr = std::shared_ptr<QVMLNode>;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using TexturePtr = std::shared_ptr<Texture>;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;
using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
