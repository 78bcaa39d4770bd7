#include "toolkit/user_interaction.h"

#include <QObject>

namespace pulmora {

namespace {

constexpr const char* kHolderName = "pulmoraUserInteraction";

// Holds the interaction as a child of its owner, so it dies with the owner and is found by
// walking up from anything inside it.
class InteractionHolder : public QObject {
public:
    InteractionHolder(QObject* owner, UserInteraction interaction)
        : QObject(owner), interaction(std::move(interaction)) {
        setObjectName(kHolderName);
    }
    UserInteraction interaction;
};

InteractionHolder* holderOf(const QObject* object) {
    return object->findChild<InteractionHolder*>(kHolderName, Qt::FindDirectChildrenOnly);
}

} // namespace

void setUserInteraction(QObject& owner, UserInteraction interaction) {
    if (InteractionHolder* holder = holderOf(&owner))
        holder->interaction = std::move(interaction);
    else
        new InteractionHolder(&owner, std::move(interaction));
}

UserInteraction& userInteraction(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent())
        if (InteractionHolder* holder = holderOf(o)) return holder->interaction;
    // The real thing: nothing filled in. Only ever read, and only from the interface thread.
    static UserInteraction real;
    real = UserInteraction{};
    return real;
}

} // namespace pulmora
