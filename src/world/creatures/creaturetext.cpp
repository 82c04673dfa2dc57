// The text above a creature, over a static text made on first use.
#include "world/creatures/creature.h"
#include "world/things/statictext.h"

void Creature::setText(const std::string& text, const Color& color)
{
    if (!m_text)
        m_text = StaticText::create();
    m_text->setText(text);
    m_text->setColor(color);
}

std::string Creature::getText() const { return m_text ? m_text->getText() : std::string(); }
