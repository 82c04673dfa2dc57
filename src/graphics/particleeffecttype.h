#pragma once
// A named effect of a particle file. It keeps a copy of its "Effect" node:
// every effect created from it builds its systems anew from that node.
#include <memory>
#include <string>

#include "base/core/luaobject.h"
#include "markup/qvml.h"

class ParticleEffectType : public LuaObject
{
public:
    void load(const QVMLNodePtr& node);

    std::string getName() const { return m_name; }
    std::string getDescription() const { return m_description; }
    const QVMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    QVMLNodePtr m_node;
};

using ParticleEffectTypePtr = std::shared_ptr<ParticleEffectType>;
