// The map's texts: StaticText, the speech of one speaker that scripts make
// and place; AnimatedText, the rising numbers the game makes and scripts read.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/things/animatedtext.h"
#include "world/things/statictext.h"

namespace bindings {

void registerTexts()
{
    {
        constexpr std::string_view T = "StaticText";
        g_lua.registerClass<StaticText>(T);
        creator<StaticText>(T);
        member<StaticText, &StaticText::addMessage>(T, "addMessage");
        member<StaticText, &StaticText::setText>(T, "setText");
        member<StaticText, &StaticText::setFont>(T, "setFont");
        member<StaticText, &StaticText::setColor>(T, "setColor");
        member<StaticText, &StaticText::getColor>(T, "getColor");
    }
    {
        constexpr std::string_view T = "AnimatedText";
        g_lua.registerClass<AnimatedText>(T);
        member<AnimatedText, &AnimatedText::getText>(T, "getText");
        member<AnimatedText, &AnimatedText::getOffset>(T, "getOffset");
        member<AnimatedText, &AnimatedText::getColor>(T, "getColor");
    }
}

} // namespace bindings
