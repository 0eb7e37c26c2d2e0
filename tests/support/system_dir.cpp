// Placeholder until the system-directory builder lands.
namespace tolvo_test { int supportLinked = 0; }
