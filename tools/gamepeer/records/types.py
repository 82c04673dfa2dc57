"""The item types as the client will load them from the test's make-assets
"things" description: items from id 100 in record order, then creatures,
effects and missiles by the header's counts. An item record may carry
"classification" (loaded by the test as an appearance flag; make-assets
ignores it); its "market" attribute gives the trade-as id."""

FIRST_ITEM = 100


class ItemType:
    def __init__(self, attrs=(), phases=1, classification=0, trade_as=0):
        self.attrs = set(attrs)
        self.phases = phases
        self.classification = classification
        self.trade_as = trade_as

    def has(self, *names):
        return any(n in self.attrs for n in names)

    @classmethod
    def guessed(cls, thing):
        """A type that fits the record's own keys: the peer's sessions describe no assets."""
        attrs = set()
        if 'count' in thing:
            attrs.add('stackable')
        if 'container' in thing:
            attrs.add('container')
        if 'podium' in thing:
            attrs.add('podium')
        if 'duration' in thing:
            attrs.add('expire')
        if 'charges' in thing:
            attrs.add('wearOut')
        if 'deco' in thing:
            attrs.add('decoKit')
        return cls(attrs, 2 if 'phase' in thing else 1, 1 if 'tier' in thing else 0)


class Types:
    def __init__(self, desc=None):
        self.items = {}
        self.counts = None
        if not desc:
            return
        header = desc.get('header')
        if not header:
            raise ValueError('the asset description needs its header for the type counts')
        _, items, creatures, effects, missiles = header
        self.counts = {'items': items + 1, 'creatures': creatures + 1, 'effects': effects + 1, 'missiles': missiles + 1}
        records = desc.get('records', [])
        for index, rec in enumerate(records[:max(0, items - FIRST_ITEM + 1)]):
            groups = rec.get('groups', [{}])
            phases = groups[0].get('phases', 1) if groups else 1
            attrs = rec.get('attrs', [])
            # market: category, trade-as id, show-as id, name, vocation, level
            trade_as = next((a[2] for a in attrs if a[0] == 'market'), 0)
            self.items[FIRST_ITEM + index] = ItemType([a[0] for a in attrs], phases,
                                                      rec.get('classification', 0), trade_as)

    def item(self, thing):
        if self.counts is None:
            return ItemType.guessed(thing)
        return self.items.get(thing['item'], ItemType())
