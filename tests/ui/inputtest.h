/*
 * Turns short step strings into input events and the Lua handler calls they cause into lines of
 * text that a test can compare. play() parses the steps, mouse() builds the events, and send()
 * sets the window's pointer and hands the event to g_ui. On the other side record() puts Lua
 * closures on a widget, and these append to the global table calls. SetUp() must have run before
 * record(), because it defines recorder() and the functions that it uses. Sending does not poll,
 * so deferred work waits until the test polls.
 */
#pragma once
// Input through g_ui as the window delivers it: the window's last mouse
// position is set first, then the event is routed. Lua handlers record
// "<widget> <event> <arguments> p=<pressed widget> <P|H|D states>".
#include <sstream>
#include <string>

#include "base/window/platformwindow.h"
#include "support/windowinput.h"
#include "uitest.h"

using dvtest::WindowInput;

class InputTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The pointer starts where no widget of the tests lies.
        WindowInput::clear(g_window);
        // The first move is measured from here: going to 20,20 gives the delta -680,-480.
        WindowInput::movePointer(g_window, Point(700, 500));
        g_lua.bindGlobalFunction("idOf", [](LuaInterface* lua) {
            const auto w = std::dynamic_pointer_cast<UIWidget>(lua->popObject());
            lua->pushString(w ? w->getId() : "?");
            return 1;
        });
        // Asked anew in each handler call, so a line shows the pressed widget of that moment and
        // not the one at the end.
        g_lua.bindGlobalFunction("pressedId", [](LuaInterface* lua) {
            const UIWidgetPtr w = g_ui.getPressedWidget();
            lua->pushString(w ? w->getId() : "-");
            return 1;
        });
        // The letters always come in the order P, H, D. With none set the string is empty and the
        // recorder leaves the field out.
        g_lua.bindGlobalFunction("flagsOf", [](LuaInterface* lua) {
            const auto w = std::dynamic_pointer_cast<UIWidget>(lua->popObject());
            std::string out;
            if (w && w->isPressed())
                out += 'P';
            if (w && w->isHovered())
                out += 'H';
            if (w && w->isDragging())
                out += 'D';
            lua->pushString(out);
            return 1;
        });
        // Points and other tables with an x become "x,y", userdata becomes a widget id and the
        // rest goes through tostring(). Arguments are counted with select('#'), which includes
        // nils, so a drag leave without a target is recorded as "onDragLeave nil 112,20".
        run(R"(
            local function text(v)
                if type(v) == 'table' and v.x then return v.x .. ',' .. v.y end
                if type(v) == 'userdata' then return idOf(v) end
                return tostring(v)
            end
            function recorder(name, event, result)
                return function(self, ...)
                    local parts = {name, event}
                    for i = 1, select('#', ...) do parts[#parts + 1] = text((select(i, ...))) end
                    parts[#parts + 1] = 'p=' .. pressedId()
                    local flags = flagsOf(self)
                    if flags ~= '' then parts[#parts + 1] = flags end
                    calls[#calls + 1] = table.concat(parts, ' ')
                    return result
                end
            end
        )");
    }

    // "onMousePress,onDragEnter=true": each named handler records; "=true" answers true.
    void record(const std::string& name, const UIWidgetPtr& w, const std::string& events)
    {
        expose(name, w);
        std::stringstream list(events);
        std::string item;
        while (std::getline(list, item, ',')) {
            // "onDragEnter=true" splits into the event and the answer true. Without "=" the
            // position is npos, substr() takes the whole item and the answer is false. Blanks are
            // not trimmed.
            const size_t eq = item.find('=');
            const std::string event = item.substr(0, eq);
            const std::string result = eq == std::string::npos ? "false" : item.substr(eq + 1);
            // Builds a line such as button.onClick = recorder('button', 'onClick', false), so both
            // names must be valid Lua identifiers.
            run(name + "." + event + " = recorder('" + name + "', '" + event + "', " + result + ")");
        }
    }

    static void send(InputEvent event)
    {
        // Computed before the pointer is moved; afterwards the difference would be zero.
        if (event.type == Fw::MouseMoveInputEvent)
            event.mouseDelta = event.mousePosition - g_window.getMousePosition();
        WindowInput::movePointer(g_window, event.mousePosition);
        g_ui.handleInputEvent(event);
    }
    static InputEvent mouse(uint8_t type, int x, int y, uint8_t button = Fw::MouseNoButton)
    {
        InputEvent e;
        e.type = type;
        e.mousePosition = Point(x, y);
        e.mouseButton = button;
        return e;
    }
    static void move(int x, int y) { send(mouse(Fw::MouseMoveInputEvent, x, y)); }
    static void press(int x, int y, uint8_t button = Fw::MouseLeftButton) { send(mouse(Fw::MousePressInputEvent, x, y, button)); }
    static void release(int x, int y, uint8_t button = Fw::MouseLeftButton) { send(mouse(Fw::MouseReleaseInputEvent, x, y, button)); }
    static void wheel(int x, int y, uint8_t direction)
    {
        InputEvent e = mouse(Fw::MouseWheelInputEvent, x, y, Fw::MouseMidButton);
        e.wheelDirection = direction;
        send(e);
    }
    static void type(const std::string& text)
    {
        InputEvent e;
        e.type = Fw::KeyTextInputEvent;
        e.keyText = text;
        // send() moves the window's pointer to the position in the event, so the current one is
        // passed to keep it in place.
        e.mousePosition = g_window.getMousePosition();
        send(e);
    }
    // "m x y; p x y [button]; r x y [button]; w x y dir; t text" (not a command line)
    static void play(const std::string& steps)
    {
        std::stringstream in(steps);
        std::string step;
        while (std::getline(in, step, ';')) {
            std::stringstream words(step);
            std::string op;
            int x = 0, y = 0, extra = -1;
            words >> op;
            if (op == "t") {
                std::string text;
                words >> text;
                type(text);
                continue;
            }
            words >> x >> y;
            // A failed read can leave 0 in the variable, which would pass for a given button, so
            // it is set back to -1. "p 20 20" thus presses the left button and "p 20 20 2" button
            // 2. A wheel step has no such default and must name its direction.
            if (!(words >> extra))
                extra = -1;
            if (op == "m")
                move(x, y);
            else if (op == "p")
                press(x, y, uint8_t(extra < 0 ? int(Fw::MouseLeftButton) : extra));
            else if (op == "r")
                release(x, y, uint8_t(extra < 0 ? int(Fw::MouseLeftButton) : extra));
            else if (op == "w")
                wheel(x, y, uint8_t(extra));
            else
                ADD_FAILURE() << "bad step " << step;
        }
    }
};
