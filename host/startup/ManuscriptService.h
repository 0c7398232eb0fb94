#pragma once
// Holds the manuscript library; the manuscript controller publishes it when it starts.
namespace qv {

class ManuscriptManager;

class ManuscriptService {
public:
    static ManuscriptManager* GetManuscriptService();
    static void ProvideManuscriptService(ManuscriptManager* manager);
};

} // namespace qv
