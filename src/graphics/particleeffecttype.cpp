/*
 * Copies the node for later effects and picks out name and description, the last duplicate key
 * winning.
 */
#include "graphics/particleeffecttype.h"

void ParticleEffectType::load(const QVMLNodePtr& node)
{
    m_node = node->clone();
    for (const QVMLNodePtr& key : node->children()) {
        if (key->tag() == "name")
            m_name = key->value();
        else if (key->tag() == "description")
            m_description = key->value();
    }
}
