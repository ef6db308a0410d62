// Placeholder translation unit until the instrument readers land.
namespace korven {}
