/*
 * Walks the parsed XML by name and copies what it finds into a description. pugixml answers a
 * missing child or attribute with a null handle whose value is an empty string, so no step needs a
 * check of its own.
 */
#include "resources/model_lookup.h"

ModelDescription LookUpModel(const pugi::xml_document& document, const std::string& modelId) {
    ModelDescription description;
    const pugi::xml_node model =
        document.child("Resources").child("Models").find_child_by_attribute("id", modelId.c_str());
    description.meshPath = model.child("Mesh").attribute("path").value();
    const pugi::xml_node material = model.child("Material");
    description.texturePath = material.child("Texture").attribute("path").value();
    const pugi::xml_node phong = material.child("PhongParameters");
    // An absent attribute holds no number, so the parse fails and the default stays.
    ParseColour(phong.attribute("diffuse").value(), description.material.diffuse);
    ParseColour(phong.attribute("ambient").value(), description.material.ambient);
    ParseColour(phong.attribute("specular").value(), description.material.specular);
    ParseFloat(phong.attribute("shininess").value(), description.material.shininess);
    return description;
}
